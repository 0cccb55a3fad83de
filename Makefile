# Front door: `make` builds the two optimised programs and nothing else (no
# test framework needed), `make test` builds and runs every test (needs
# GoogleTest), `make demo` runs the program on the shipped demo board,
# `make bench` times the program against a floor built from bench/floor.c on
# generated boards of 120,000 and 400,000 files, a series of sizes, one
# FILES.BBS of 110 MB and a listing of 1 GB (BENCHARGS are passed to
# bench/bench.py, e.g. BENCHARGS="--repeat 3 --biglisting-mb 0").
# CMAKEFLAGS go to every CMake configuration below, e.g.
# CMAKEFLAGS=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKEFLAGS ?=

.PHONY: all test demo bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKEFLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target velkaro velkaro-areas

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELKARO_TESTS=ON $(CMAKEFLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	sh demo/run-demo.sh $(BUILD)

bench: all
	python3 bench/bench.py --program $(BUILD)/velkaro --dir $(BUILD)/bench $(BENCHARGS)

# `make killtest` kills runs of the program on a large generated board at
# random moments and checks that every output keeps its old bytes or gets the
# run's whole part (KILLARGS are passed to bench/killtest.py, e.g.
# KILLARGS="--iterations 5 --seed 1").
.PHONY: killtest
killtest: all
	python3 bench/killtest.py --program $(BUILD)/velkaro --dir $(BUILD)/killboard $(KILLARGS)

# `make fuzz` builds the fuzz targets of fuzz/ with clang and runs each for
# FUZZ_SECONDS; what they find new stays in $(FUZZ_BUILD)/corpus, a failing
# input in $(FUZZ_BUILD)/crashes.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = deflookup areas areasource entries

.PHONY: fuzz
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKARO_FUZZ=ON -DVELKARO_TESTS=OFF $(CMAKEFLAGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	for name in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name $(FUZZ_BUILD)/crashes/$$name && \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/crashes/$$name/ \
	    $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

# `make install` puts both programs and their manual pages under PREFIX;
# DESTDIR, if given, is put in front for a staged install.
PREFIX ?= /usr/local

.PHONY: install
install: all
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man1
	install -m 755 $(BUILD)/velkaro $(BUILD)/velkaro-areas $(DESTDIR)$(PREFIX)/bin/
	install -m 644 man/velkaro.1 man/velkaro-areas.1 $(DESTDIR)$(PREFIX)/share/man/man1/

# `make windows` cross-compiles velkaro.exe and velkaro-areas.exe for 64-bit
# Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix), statically
# linked, into $(WINBUILD), and packs them with the README and the manual
# pages into $(WINBUILD)/velkaro-windows-x64.zip.
WINBUILD ?= build-windows

.PHONY: windows
windows:
	cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release $(CMAKEFLAGS) >/dev/null
	cmake --build $(WINBUILD) -j $(JOBS) --target velkaro velkaro-areas
	sh cmake/windowszip.sh $(WINBUILD)

# `make windows-test` runs the Windows build's tests under Wine (WINE, with
# its prefix in $(WINBUILD)/wine), then the Linux and the Windows programs on
# the demo board and on generated boards, whose outputs must be the same
# byte for byte.
WINE ?= wine
WINEENV = WINEPREFIX=$(abspath $(WINBUILD))/wine WINEDEBUG=-all

.PHONY: windows-test
windows-test: all
	cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVELKARO_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=$(WINE) $(CMAKEFLAGS) >/dev/null
	cmake --build $(WINBUILD) -j $(JOBS)
	cd $(WINBUILD) && $(WINEENV) ctest --output-on-failure
	$(WINEENV) python3 tests/windows/samebytes.py --linux $(BUILD) --windows $(WINBUILD) --wine $(WINE)

clean:
	rm -rf $(BUILD)

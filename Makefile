# Front door: `make` builds the two optimised programs and nothing else (no
# test framework needed), `make test` builds and runs every test (needs
# GoogleTest), `make demo` runs the program on the shipped demo board,
# `make bench` times the program against a floor built from bench/floor.c on
# generated boards of 120,000 and 400,000 files, a series of sizes, one
# FILES.BBS of 110 MB, one folder of 300,000 files, boards of many small
# areas and a listing of 1 GB (BENCHARGS are passed to bench/bench.py, e.g.
# BENCHARGS="--max-repeat 9 --biglisting-mb 0", BENCHARGS=--quick for the
# table of figures alone, or BENCHARGS="--quick --baseline OLD/velkaro" to
# see a previous build's figures beside in the same rounds).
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
	cmake --build $(BUILD) -j $(JOBS) --target velkaro_zipfixture
	python3 bench/bench.py --program $(BUILD)/velkaro --zipper $(BUILD)/velkaro_zipfixture --dir $(BUILD)/bench $(BENCHARGS)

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
FUZZ_TARGETS = deflookup areas areasource entries escape journal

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

# `make install` builds for PREFIX and puts there what CMakeLists.txt's
# install rules name: both programs, their manual pages, the message
# catalogs, README, CHANGELOG and LICENSE, and the systemd units; DESTDIR,
# if given, is put in front for a staged install. `make uninstall` removes
# the files that the last `make install` from BUILD listed in
# BUILD/install_manifest.txt, and the folders of velkaro's own that held
# them.
PREFIX ?= /usr/local

.PHONY: install uninstall
install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKEFLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target velkaro velkaro-areas velkaro_catalogs
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "$(BUILD)/install_manifest.txt is missing: nothing was installed from $(BUILD)" >&2; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | tr '\n' '\0' | xargs -0 rm -f --
	sed -n 's|^\(.*/velkaro\)/.*|$(DESTDIR)\1|p' $(BUILD)/install_manifest.txt | sort -ru | while read -r dir; do \
	  rmdir "$$dir" 2>/dev/null || true; done
	rm -f $(BUILD)/install_manifest.txt

# `make deb` builds the Debian package $(DEBBUILD)/velkaro_VERSION_ARCH.deb
# (needs dpkg-dev and gettext): the programs built for /usr with all of
# Debian's hardening flags, staged with the install rules and packed by
# cmake/makedeb.sh with dpkg-deb.
DEBBUILD ?= build-deb
DEBFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags

.PHONY: deb
deb:
	cmake -S . -B $(DEBBUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$($(DEBFLAGS) --get CXXFLAGS) $$($(DEBFLAGS) --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEBFLAGS) --get LDFLAGS)" -DVELKARO_NEED_CATALOGS=ON $(CMAKEFLAGS) >/dev/null
	cmake --build $(DEBBUILD) -j $(JOBS) --target velkaro velkaro-areas velkaro_catalogs
	sh cmake/makedeb.sh $(DEBBUILD)

# `make windows` cross-compiles velkaro.exe and velkaro-areas.exe for 64-bit
# Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix), statically
# linked, into $(WINBUILD), and packs them with the README and the manual
# pages, the changelog and the license into
# $(WINBUILD)/velkaro-VERSION-windows-x64.zip.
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

# `make po` brings the message catalogs up to date with the sources:
# po/velkaro.pot anew, the new messages added to po/en.po for translating,
# po/de.po made anew (needs gettext).
.PHONY: po
po:
	python3 po/update.py

clean:
	rm -rf $(BUILD)

# Front door: `make` builds the optimised program, `make test` builds and
# runs every test, `make demo` runs the program on the shipped demo board.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all test demo clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELKARO_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	sh demo/run-demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)

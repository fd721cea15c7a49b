# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: all build test asan-test clang bench demo clean

all: build

build:
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default -j $(JOBS)

asan-test:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The library alone, compiled by clang.
clang:
	cmake --preset clang
	cmake --build --preset clang --target qz -j $(JOBS)

bench: build
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

demo: build
	build/default/examples/qz_demo

clean:
	rm -rf build

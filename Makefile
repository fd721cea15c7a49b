# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: all build test asan-test minsizerel-test clang bench demo clean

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

# The build for size: the codecs are compiled as in the default build, and
# every test must pass.
minsizerel-test:
	cmake --preset minsizerel
	cmake --build --preset minsizerel -j $(JOBS)
	ctest --preset minsizerel -j $(JOBS)

# Everything compiled by clang, and its tests (the checks of g++'s frames
# and of g++'s code for the transform probes are left out).
clang:
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

bench: build
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

demo: build
	build/default/examples/qz_demo

clean:
	rm -rf build

# Entry points for people and CI. Each target installs missing packages first.
.PHONY: deps test tsan-test asan-test bench run clean

JOBS ?= $(shell nproc)

deps:
	@bash scripts/install-deps

test: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default

tsan-test: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

asan-test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: deps build/default/build.ninja
	cmake --build --preset default -j $(JOBS)
	@echo "benchmarks are in build/default/bench/"

run: deps build/default/build.ninja
	cmake --build --preset default -j $(JOBS) --target glimmora
	build/default/shell/app/glimmora

# Configured once; after that the build itself re-runs CMake when a CMakeLists changes.
build/default/build.ninja: CMakePresets.json
	cmake --preset default
	@touch $@

clean:
	rm -rf build

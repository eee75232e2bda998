# Thin wrapper over the CMake presets. `make test` works on a fresh Debian machine.
.PHONY: deps play test test-asan bench sim clean

JOBS ?= $(shell nproc)

deps:
	@scripts/deps

test: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bin/*_bench; do echo "== $$b"; $$b; done

play: deps
	@echo "The desktop game is not wired yet: run 'make test' meanwhile."
	@exit 1

clean:
	rm -rf build

# The balancing bot over every stage, 20 games each, in virtual time (about a minute at most).
sim: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target droppiece-sim
	build/release/bin/droppiece-sim --stages all --games 20

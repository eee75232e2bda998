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
	@for b in build/release/bin/*_bench; do \
	  echo "== $$b"; \
	  case "$$b" in \
	    *render_bench) if [ -n "$$DISPLAY" ]; then $$b; else xvfb-run -a $$b; fi ;; \
	    *) $$b ;; \
	  esac; \
	done

# The game in a window against the reference server; options go in ARGS, e.g.
# make play ARGS="--mode endless --stage 3 --lang en".
play: deps
	@scripts/play --check-display
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target droppiece droppiece-server game_resources
	@scripts/play $(ARGS)

clean:
	rm -rf build

# The balancing bot over every stage, 20 games each, in virtual time (about a minute at most).
sim: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target droppiece-sim
	build/release/bin/droppiece-sim --stages all --games 20

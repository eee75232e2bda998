# Thin wrapper over the CMake presets and scripts/deps. Every target configures and builds in
# build/<preset>/, reusing what an earlier run built there; `make clean` starts from nothing.
.PHONY: deps play test test-asan test-clang-asan test-debug test-release test-clang test-arm64 arm64-sysroot \
        bench sim format-check fuzz ci clean

JOBS ?= $(shell nproc)

# configure, build and run the tests of one preset
define preset_test
	cmake --preset $(1)
	cmake --build --preset $(1) -j $(JOBS)
	ctest --preset $(1) -j $(JOBS)
endef

deps:
	@scripts/deps play

# The game in a window against the reference server; options go in ARGS, e.g.
# make play ARGS="--mode endless --stage 3 --lang en".
play:
	@scripts/deps play
	@scripts/play --check-display
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS) --target droppiece droppiece-server game_resources
	@scripts/play $(ARGS)

# Every test, in the clang 14 debug build under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang's also checks float-to-int overflow and dynamic types), which also builds the fuzz targets.
test:
	@scripts/deps test
	$(call preset_test,clang-asan)

test-clang-asan: test

# Every test, in the GCC 12 debug build under the same sanitizers.
test-asan:
	@scripts/deps test
	$(call preset_test,asan)

# Every test in the plain debug build (the one `make play` builds): quicker, no sanitizers.
test-debug:
	@scripts/deps test
	$(call preset_test,debug)

# The GCC release build (-O3): every test, then each benchmark once.
test-release:
	@scripts/deps test
	$(call preset_test,release)
	scripts/benchmarks --smoke build/release

# The clang 14 release build: every test, then each benchmark once.
test-clang:
	@scripts/deps test
	$(call preset_test,clang-release)
	scripts/benchmarks --smoke build/clang-release

# The arm64 cross build (unsigned char, as on phones), its tests run under qemu-user.
test-arm64: arm64-sysroot
	$(call preset_test,arm64)

arm64-sysroot:
	@scripts/deps cross
	@scripts/arm64-sysroot build/arm64-sysroot

# Every benchmark of the release build, in full.
bench:
	@scripts/deps test
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	scripts/benchmarks build/release

# Every stage played 200 times in virtual time by each bot (a casual player's pace and slips, the
# greedy bot, the look-ahead bot), on every core: the tables, and the balance report with its charts
# in build/sim-report.html (a couple of minutes).
SIM_GAMES ?= 200
sim:
	@scripts/deps play
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target droppiece-sim
	build/release/bin/droppiece-sim --stages all --games $(SIM_GAMES) --jobs $(JOBS) \
		--bots human,greedy,lookahead --html build/sim-report.html

# The tree as the repository's .clang-format wants it (changes nothing).
format-check:
	@scripts/deps test
	@git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format-14 --dry-run --Werror
	@echo "format: $$(git ls-files '*.h' '*.cpp' | wc -l) files as .clang-format wants them"

# Every libFuzzer target for FUZZ_SECONDS each (default 60), a few at a time; fails on a finding.
fuzz:
	@scripts/deps test
	FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) scripts/fuzz

ci:
	.ci/run

clean:
	rm -rf build

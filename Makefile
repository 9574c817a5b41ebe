# Tidex: the two commands of a fresh machine are `make run` and `make test`.
# Both install what is missing, build the page and the programs into build/
# (CMake builds the page: cmake --build build alone is enough after a change),
# then start the program or run every test suite. `make check` runs the fast
# tier of the suites, for the edit-build-test loop. `make windows` builds the
# Windows layer and its tests with mingw-w64 into build-windows/; `make test`
# runs that suite under wine after the Linux suites.

BUILD     ?= build
WINDOWS_BUILD ?= build-windows
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEX_WERROR=ON
# The sanitizer build: core, tidex-cli and their suites with AddressSanitizer
# and UndefinedBehaviorSanitizer (g++), without the Qt program or the page.
ASAN_BUILD ?= build-asan
# -O1 -g1: a shorter compile than -O2 -g (docs/performance.md), stack traces with
# file and line.
ASAN_ARGS  := -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DTIDEX_WERROR=ON \
              -DTIDEX_SANITIZE=ON -DTIDEX_BUILD_SHELL=OFF -DTIDEX_PAGE_TESTS=OFF
ASAN_TARGETS := tidex_core_tests tidex-cli tidex-fuzz-replay tidex-sanitizer-probe \
                tidex-test-rename-gate
# Any report fails the test that produced it.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The fuzzing build (clang's libFuzzer) and how long `make fuzz` runs.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
FUZZ_ARGS    := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 -DTIDEX_FUZZER=ON \
                -DTIDEX_BUILD_SHELL=OFF -DTIDEX_PAGE_TESTS=OFF

.PHONY: all deps configure build run check test bench bench-history bench-history-page package clean windows-deps \
        windows asan-build test-asan fuzz

all: build

# Each step runs only when its inputs changed: the packages when
# install-deps.sh did (a stamp per build folder), the configure when the build
# folder has none (afterwards the build re-runs CMake itself when a CMake file
# changes; `make clean` or `cmake -S . -B build ...` for other CMAKE_ARGS),
# and the page's npm ci and vite build inside the build (cmake/Shell.cmake).
$(BUILD)/.deps-installed: scripts/install-deps.sh
	bash scripts/install-deps.sh
	@mkdir -p $(@D) && touch $@

deps: $(BUILD)/.deps-installed

$(BUILD)/build.ninja: | $(BUILD)/.deps-installed
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tidex

# The cross toolchain and wine, then the cross-built libraries (cached in
# $(WINDOWS_BUILD)/deps: built once); again when either script changes.
$(WINDOWS_BUILD)/.deps-installed: scripts/install-deps.sh scripts/build-windows-deps.sh
	bash scripts/install-deps.sh --windows
	JOBS=$(JOBS) bash scripts/build-windows-deps.sh $(WINDOWS_BUILD)/deps
	@mkdir -p $(@D) && touch $@

windows-deps: $(WINDOWS_BUILD)/.deps-installed

$(WINDOWS_BUILD)/build.ninja: | $(WINDOWS_BUILD)/.deps-installed
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja $(CMAKE_ARGS) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DTIDEX_WINDOWS_PREFIX=$(abspath $(WINDOWS_BUILD))/deps/prefix

windows: $(WINDOWS_BUILD)/build.ninja
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The fast tier for the edit-build-test loop: the Linux build, then the core's
# cases (most on the in-memory platform), tidex-cli, the fuzz corpus, the
# layering check and the page's unit tests, type check, lint and format
# check. `make test` runs these and every other suite.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L check

# Every build, then the suites of each; fails when any suite failed.
test: build windows asan-build
	@status=0; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	(cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	(cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)) || status=1; \
	exit $$status

$(ASAN_BUILD)/build.ninja: | $(BUILD)/.deps-installed
	cmake -S . -B $(ASAN_BUILD) -G Ninja $(ASAN_ARGS)

asan-build: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target $(ASAN_TARGETS)

test-asan: asan-build
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# Fuzzes the bridge for FUZZ_SECONDS (FUZZ_JOBS processes), starting from the
# seed corpus; new inputs go to $(FUZZ_BUILD)/corpus, crashing ones to
# $(FUZZ_BUILD)/crashes. Add a crashing input to tests/fuzz/corpus with its fix.
fuzz:
	bash scripts/install-deps.sh --fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja $(FUZZ_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tidex-fuzz-bridge
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/crashes
	cat tests/fuzz/bridge.dict $(FUZZ_BUILD)/generated/contract/calls.dict > $(FUZZ_BUILD)/bridge.dict
	cd $(FUZZ_BUILD) && $(SANITIZER_ENV) ./tidex-fuzz-bridge -max_total_time=$(FUZZ_SECONDS) \
	  -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) -print_final_stats=1 -timeout=10 \
	  -dict=bridge.dict \
	  -artifact_prefix=crashes/ corpus $(CURDIR)/tests/fuzz/corpus

bench: build
	./$(BUILD)/tidex-bench
	./$(BUILD)/tidex-compare-bench

# What the history of moves costs per move over 1,000,000 files in waves, and
# the resident memory of tidex-cli watch across waves of 100,000 arrivals.
bench-history: build
	./$(BUILD)/tidex-history-bench
	bench/watch_memory.sh $(BUILD)/tidex-cli

# The history dialog of a 100,000-file organise in the real program: opening,
# scrolling to its end and searching, and the page's memory meanwhile.
bench-history-page: build
	node scripts/bench-history-page.mjs $(BUILD)/tidex

# The Debian package: $(BUILD)/tidex_<version>_<arch>.deb (its test runs in
# make test).
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

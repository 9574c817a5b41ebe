# Tidex: the two commands of a fresh machine are `make run` and `make test`.
# Both install what is missing, build the page and the programs into build/,
# then start the program or run every test suite. `make windows` builds the
# Windows layer and its tests with mingw-w64 into build-windows/; `make test`
# runs that suite under wine after the Linux suites.

BUILD     ?= build
WINDOWS_BUILD ?= build-windows
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEX_WERROR=ON
# Folders holding an npm project with a committed lock file.
NPM_DIRS  := $(patsubst %/package-lock.json,%,$(wildcard ui/package-lock.json tests/e2e/package-lock.json))

.PHONY: all deps npm page configure build run test bench package clean windows-deps windows

all: build

deps:
	bash scripts/install-deps.sh

# npm ci only when the installed tree is older than the lock file.
npm: deps
	@for d in $(NPM_DIRS); do \
	  if [ ! -f $$d/node_modules/.package-lock.json ] || \
	     [ $$d/package-lock.json -nt $$d/node_modules/.package-lock.json ]; then \
	    (cd $$d && npm ci --no-audit --no-fund) || exit 1; \
	  fi; \
	done

page: npm
	@if [ -f ui/package.json ]; then cd ui && npm run build; fi

configure: page
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tidex

# The cross toolchain and wine, then the cross-built libraries (cached in
# $(WINDOWS_BUILD)/deps: built once).
windows-deps:
	bash scripts/install-deps.sh --windows
	JOBS=$(JOBS) bash scripts/build-windows-deps.sh $(WINDOWS_BUILD)/deps

windows: windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja $(CMAKE_ARGS) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DTIDEX_WINDOWS_PREFIX=$(abspath $(WINDOWS_BUILD))/deps/prefix
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test: build windows
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/tidex-bench

# The Debian package: $(BUILD)/tidex_<version>_<arch>.deb (its test runs in
# make test).
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)

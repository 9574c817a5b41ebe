# Tidex: the two commands of a fresh machine are `make run` and `make test`.
# Both install what is missing, build the page and the programs into build/,
# then start the program or run every test suite.

BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEX_WERROR=ON
# Folders holding an npm project with a committed lock file.
NPM_DIRS  := $(patsubst %/package-lock.json,%,$(wildcard ui/package-lock.json tests/e2e/package-lock.json))

.PHONY: all deps npm page configure build run test bench package clean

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/tidex-bench

# The Debian package: $(BUILD)/tidex_<version>_<arch>.deb (its test runs in
# make test).
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)

# Called by ./pos (which first installs what a fresh Debian 12 lacks, make included).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test build deps configure clean demo

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Against the configured service, or against the demo restaurant when none is configured.
run: deps
	BUILD_DIR=$(BUILD_DIR) JOBS=$(JOBS) scripts/run.sh

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The terminal against the demo restaurant on 127.0.0.1, in a build folder of its own.
demo: deps
	JOBS=$(JOBS) scripts/demo.sh

clean:
	rm -rf $(BUILD_DIR)

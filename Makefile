# The two set-up commands: `make run` and `make test`. Both install the Debian
# packages that are missing, configure and build first.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test e2e screenshots bench-pitch bench-startup bench-frames clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-game.sh $(BUILD_DIR)/tonewise

test: build
	@cmake --build $(BUILD_DIR) --target all_qmllint
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The end-to-end tests alone: the real application under Xvfb, listening to
# the virtual microphone. TONEWISE_E2E_SOUNDFONT, TONEWISE_E2E_PROGRAMS and
# TONEWISE_E2E_SNR_DB choose the guitars it hears.
e2e: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -L e2e

# Every state of the game screens at phone and tablet size, light and dark,
# drawn under Xvfb with OpenGL into $(BUILD_DIR)/screenshots.
screenshots: build
	@cmake --build $(BUILD_DIR) --target tonewise_gallery
	@scripts/e2e-run.sh $(BUILD_DIR)/tests/gallery/tonewise_gallery $(BUILD_DIR)/screenshots

bench-pitch: deps
	@bench/pitch/install-bench-deps.sh
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) --target bench-pitch

bench-frames: build
	@cmake --build $(BUILD_DIR) --target bench_frames
	@bench/frames/run.sh $(BUILD_DIR)

bench-startup: build
	@cmake --build $(BUILD_DIR) --target bench_startup
	@bench/startup/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Every fuzz target for FUZZ_SECONDS (60) each, under ASan and UBSan (fuzz/run.sh).
.PHONY: fuzz
fuzz: deps
	@fuzz/run.sh

# Ten 100-note games at the fastest speed on the virtual microphone: RSS and
# timer drift (bench/soak/run.sh); about half an hour.
.PHONY: bench-soak
bench-soak: build
	@cmake --build $(BUILD_DIR) --target bench_soak
	@bench/soak/run.sh $(BUILD_DIR)

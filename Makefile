# make run  - install what is missing, build, start the program
# make test - install what is missing, build, run every test
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
CLANG_DIR ?= build-clang
FUZZ_TIME ?= 300
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Compiler cache entries keyed by paths relative to the checkout, so that a fresh clone reuses them.
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: all deps configure build run test format format-check build-clang tidy test-asan fuzz bench clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/Tovex

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# format-check - fail when a C++ source is not as .clang-format writes it; format - format them
format-check: deps
	@bash scripts/check-format.sh

format: deps
	@bash scripts/check-format.sh --fix

# build-clang - build everything with clang into CLANG_DIR, so that the code stays portable between
# the two compilers; tidy - run the checks of .clang-tidy over every source under src/ (the
# compile commands of CLANG_DIR), failing on any finding
CLANG_FLAGS = -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

$(CLANG_DIR)/build.ninja:
	cmake -S . -B $(CLANG_DIR) -G Ninja $(CMAKE_FLAGS) $(CLANG_FLAGS)

build-clang: deps $(CLANG_DIR)/build.ninja
	cmake --build $(CLANG_DIR) -j $(JOBS)

tidy: deps $(CLANG_DIR)/build.ninja
	run-clang-tidy -quiet -j $(JOBS) -p $(CLANG_DIR) '^$(CURDIR)/src/'

# Qt WebEngine's own library frees with a size other than it allocated; that is not ours to mend.
# Allocation stacks keep two frames, the allocator and its caller, which is what the leak suppressions
# judge by (tests/lsan.supp). To see the whole path of an allocation a report names, run that test
# program again with a larger malloc_context_size and without the suppressions.
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEX_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		ASAN_OPTIONS=new_delete_type_mismatch=0:malloc_context_size=2 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# fuzz - build the fuzz targets with clang and run each for FUZZ_TIME seconds on its seeds
FUZZ_TARGETS = swf_header project_file book_file
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DTOVEX_BUILD_FUZZ=ON -DTOVEX_BUILD_TESTS=OFF -DTOVEX_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	for t in $(FUZZ_TARGETS); do mkdir -p $(FUZZ_DIR)/corpus/$$t && \
		$(FUZZ_DIR)/bin/$${t}_fuzz -max_total_time=$(FUZZ_TIME) -max_len=4096 $(FUZZ_DIR)/corpus/$$t \
			tests/fuzz/seeds/$$t || exit 1; done

bench: build
	@for b in $(BUILD_DIR)/bin/*_bench; do echo "== $$b"; $$b; done
	@echo "== page editor in Chromium"; TOVEX_PROGRAM_DIR=$(BUILD_DIR)/bin node tests/browser/editor_browser.js $(BUILD_DIR)/artifacts --bench

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(CLANG_DIR)

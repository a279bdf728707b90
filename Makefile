# qelm: build, test and try out. Every target does the set-up it needs.
SHELL := /bin/bash
VENV := .venv
PY := $(VENV)/bin/python
# Debian's CMake, the one the build requirements name: a `cmake` that pyenv or
# pip puts first on PATH may be another version.
CMAKE := /usr/bin/cmake
NATIVE_DIR := build/native
ASAN_DIR := build/asan
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all setup build test unit e2e asan demo install install-native clean fuzz fuzz-ci fuzz-build \
	dist install-test faults layers unit-unprivileged e2e-unprivileged e2e-cross dist-native tsan

all: build

setup:
	@scripts/setup.sh

# One CMake build in $(NATIVE_DIR) makes the module (installed into .venv),
# the native command and the unit tests. pip warns about every index location
# in its settings that does not exist (some machines name local mirrors that
# may be absent); those lines are dropped, every other line is kept.
build: setup
	@$(PY) -m pip install -q --no-build-isolation \
		-Cbuild-dir=$(NATIVE_DIR) -Ccmake.build-type=Release \
		-Ccmake.define.QELM_TESTS=ON -Ccmake.define.QELM_NATIVE=ON . \
		2> >(grep -v "^WARNING: Location" >&2)

# Each skipped test is listed with its reason, in both suites.
unit: build
	@cd $(NATIVE_DIR) && ctest --output-on-failure -j $(JOBS)
	@python3 scripts/skip_reasons.py $(NATIVE_DIR)/Testing/Temporary/LastTest.log

e2e: build
	@QELM_NATIVE=$(CURDIR)/$(NATIVE_DIR)/qelm $(PY) -m pytest -q -rs tests/e2e

# The two suites once more as an unprivileged user (nobody), started as root:
# what root's powers would hide is held both ways.
unit-unprivileged: build
	@scripts/unprivileged.sh unit

e2e-unprivileged: build
	@scripts/unprivileged.sh e2e

# The core and unit tests with ASan and UBSan, then the end-to-end suite on
# the sanitized native command. The tests clean the command's environment,
# so the sanitizers' defaults hold there: the first report (a leak included)
# ends the command with a failure status and the report on standard error.
asan: setup
	@$(CMAKE) -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELM_SANITIZE=ON >/dev/null
	@$(CMAKE) --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QELM_NATIVE=$(CURDIR)/$(ASAN_DIR)/qelm $(PY) -m pytest -q -k "native and not large_file" tests/e2e

# The entry called from several threads at once, and the signal chain pushed
# and popped from several, under ThreadSanitizer: a report of a data race
# fails the run, and is printed (the tests capture standard error, so the
# reports go to files). Outside programs are started while other threads run
# (the child replaces itself with the program at once), hence die_after_fork=0.
# Only the libraries these tests link are built.
TSAN_DIR := build/tsan
TSAN_RUN := TSAN_OPTIONS=halt_on_error=1:exitcode=66:die_after_fork=0:log_path=$(CURDIR)/$(TSAN_DIR)/report
tsan: setup
	@$(CMAKE) -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELM_NATIVE=OFF \
		-DQELM_STATIC=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" \
		-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
	@$(CMAKE) --build $(TSAN_DIR) -j $(JOBS) --target unit_lib unit_common
	@rm -f $(TSAN_DIR)/report.*
	@$(TSAN_RUN) $(TSAN_DIR)/unit_lib --gtest_filter='ConcurrentCalls.*' \
		&& $(TSAN_RUN) $(TSAN_DIR)/unit_common --gtest_filter='SignalChain.*:InterruptHandler.*' \
		|| { cat $(TSAN_DIR)/report.* 2>/dev/null; exit 1; }

# The wheel as users get it: built from the developer build, repaired by
# auditwheel, installed outside the tree into a fresh virtual environment.
install-test: build
	@scripts/dist.sh --test

# No source includes a header of a folder above its own (the libraries' order
# is the one CMakeLists.txt gives them).
layers:
	@python3 scripts/check_layers.py

test: layers unit e2e unit-unprivileged e2e-unprivileged install-test asan tsan fuzz-ci

# dist/: the sdist and, from it, a repaired wheel for each Python 3.11 to 3.13 found.
dist: setup
	@scripts/dist.sh

# The writer's fault tests at length: 200 killed runs per case instead of 10.
FAULT_RUNS ?= 200
faults: build
	@QELM_FAULT_RUNS=$(FAULT_RUNS) QELM_NATIVE=$(CURDIR)/$(NATIVE_DIR)/qelm $(PY) -m pytest -q -s tests/e2e/test_write_faults.py

# Fuzzing with libFuzzer: the core instrumented, each target run for a bounded
# time on a scratch copy of its seeds (fuzz/run.sh). Clang 14 cannot compile
# libstdc++ 12's std::expected; clang 16 can once told its concepts are
# complete (it implements conditionally trivial special members).
FUZZ_DIR := build/fuzz
FUZZ_LLVM ?= $(shell scripts/pick_clang.sh)
FUZZ_SECONDS ?= 60
FUZZ_FLAGS := -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined \
	-fno-sanitize-recover=all -D__cpp_concepts=202002L -Wno-macro-redefined

fuzz-build:
	@scripts/setup.sh clang-$(FUZZ_LLVM) libclang-rt-$(FUZZ_LLVM)-dev
	@$(CMAKE) -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_C_COMPILER=clang-$(FUZZ_LLVM) -DCMAKE_CXX_COMPILER=clang++-$(FUZZ_LLVM) \
		-DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DQELM_FUZZ=ON -DQELM_TESTS=OFF -DQELM_NATIVE=OFF >/dev/null
	@$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	@fuzz/run.sh $(FUZZ_SECONDS)

fuzz-ci: fuzz-build
	@fuzz/run.sh 20 fresh

# Sets up and builds only what it needs (the module), then runs the demo.
demo:
	@scripts/demo.sh

install: setup
	python3 -m pip install .

install-native: build
	install -D -m 755 $(NATIVE_DIR)/qelm $(DESTDIR)$(PREFIX)/bin/qelm

clean:
	rm -rf build

# Benchmarks (not part of test or CI): writes bench/RESULTS.md and bench/large_files.png.
.PHONY: bench
bench: build
	@bench/run.sh

# Cross builds with Zig from .venv (cmake/toolchains/<target>.cmake): the
# native command for a target in build/cross/<target>/qelm, e.g.
# `make cross-x86_64-linux-musl`.
CROSS_DIR := build/cross
cross-%: setup
	@$(CMAKE) -S . -B $(CROSS_DIR)/$* -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$*.cmake -DQELM_TESTS=OFF -DQELM_NATIVE=ON >/dev/null
	@$(CMAKE) --build $(CROSS_DIR)/$* --target qelm -j $(JOBS)

# The native end-to-end suite against cross-built commands: the glibc 2.17
# one (which must ask for no newer symbol version) whole, and the aarch64 musl
# one under qemu on the behaviour files (texts, parsing, search, bump, git
# steps, descriptors). The fault, signal and terminal files are left out
# there: under qemu-user the stop-and-continue test of the review screen fails
# (job control through the emulator), and they test code that is the same on
# both architectures. Tests needing an LD_PRELOAD shim are skipped on a static
# or emulated command. Not yet part of `make test`.
E2E_EMULATED := tests/e2e/test_cli.py tests/e2e/test_exact_text.py tests/e2e/test_config_e2e.py \
	tests/e2e/test_search.py tests/e2e/test_bump.py tests/e2e/test_artefacts.py tests/e2e/test_descriptors.py
e2e-cross: build cross-x86_64-linux-gnu.2.17 cross-aarch64-linux-musl
	@QELM_NATIVE=$(CURDIR)/$(CROSS_DIR)/x86_64-linux-gnu.2.17/qelm QELM_NATIVE_GLIBC=2.17 \
		$(PY) -m pytest -q -k native tests/e2e
	@QELM_NATIVE=$(CURDIR)/$(CROSS_DIR)/aarch64-linux-musl/qelm QELM_NATIVE_RUNNER=qemu-aarch64-static \
		$(PY) -m pytest -q -k native $(E2E_EMULATED)

# The static native command per architecture as dist/qelm-VERSION-ARCH-linux.tar.gz
# with its SHA-256 file.
dist-native: setup
	@scripts/dist_native.sh

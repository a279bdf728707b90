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

.PHONY: all setup build test quick unit e2e asan demo install install-native clean fuzz fuzz-ci fuzz-build \
	dist install-test faults layers seams unit-cross unit-unprivileged e2e-unprivileged e2e-cross \
	dist-native tsan e2e-oldest e2e-emulated unit-oldest unit-emulated test-emulated planted demo-fresh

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

# The entry called from several threads at once, the signal chain pushed
# and popped from several, and a handler reading the table of what code owns
# while the owner withdraws and reuses it, under ThreadSanitizer: a report of
# a data race fails the run, and is printed (the tests capture standard
# error, so the reports go to files). Outside programs are started while
# other threads run (the child replaces itself with the program at once),
# hence die_after_fork=0.
# Only the libraries these tests link are built.
TSAN_DIR := build/tsan
TSAN_RUN := TSAN_OPTIONS=halt_on_error=1:exitcode=66:die_after_fork=0:log_path=$(CURDIR)/$(TSAN_DIR)/report
tsan: setup
	@$(CMAKE) -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELM_NATIVE=OFF \
		-DQELM_STATIC=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" \
		-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
	@$(CMAKE) --build $(TSAN_DIR) -j $(JOBS) --target unit_cli unit_common
	@rm -f $(TSAN_DIR)/report.*
	@$(TSAN_RUN) $(TSAN_DIR)/unit_cli --gtest_filter='ConcurrentCalls.*' \
		&& $(TSAN_RUN) $(TSAN_DIR)/unit_common --gtest_filter='SignalChain.*:InterruptHandler.*:PublishedTable.*' \
		|| { cat $(TSAN_DIR)/report.* 2>/dev/null; exit 1; }

# The wheel as users get it: built from the developer build, repaired by
# auditwheel, installed outside the tree into a fresh virtual environment.
install-test: build
	@scripts/dist.sh --test

# No source includes a header of a folder above its own (the libraries' order
# is the one CMakeLists.txt gives them).
layers:
	@python3 scripts/check_layers.py

# The portable core parsed for macOS and Windows with the Zig toolchain's clang,
# syntax only (scripts/check_seams.sh): src/version, src/cast, src/config but
# its directory lock, and the text part of src/common. A platform call belongs
# in a file of its own behind a small function.
seams: setup
	@scripts/check_seams.sh

# Everything, as CI runs it. The end-to-end suite runs its native half on the
# glibc 2.17 build, the command users of older systems get (e2e-oldest), and
# again on the static aarch64 musl build under qemu (e2e-emulated); unit-oldest
# runs the portable layer's unit tests on the glibc 2.17 build. The developer
# build's command is still run whole by e2e-unprivileged and, sanitized, by
# asan; no step runs the same suite on the same binary as the same user twice.
# The portable layer's unit tests under qemu (unit-emulated: about four minutes
# more) would take CI too close to its 30 minutes on 2 cores; they run in
# `make test-emulated`, with the emulated end-to-end suite. demo-fresh builds
# the module once more, in a copy of the tree never built, as `make demo` does
# on a fresh machine.
# Each stage says when it starts and how long the run has taken so far.
TEST_STAGES := layers seams unit e2e-oldest e2e-emulated unit-unprivileged e2e-unprivileged \
	install-test asan tsan fuzz-ci unit-oldest demo-fresh
test:
	@start=$$(date +%s); \
	for stage in $(TEST_STAGES); do \
		echo "== make test: $$stage (after $$(( $$(date +%s) - start )) s)"; \
		$(MAKE) --no-print-directory $$stage || exit 1; \
	done; \
	echo "== make test: all $(words $(TEST_STAGES)) stages passed in $$(( $$(date +%s) - start )) s"

# A first look in a few minutes: the layers, the unit tests and the
# end-to-end suite once, on this machine's build of both commands.
quick: layers unit e2e

test-emulated: unit-emulated e2e-emulated

# dist/: the sdist; a wheel for each Python 3.11 to 3.13 found and each cross
# target (manylinux_2_17 and musllinux_1_2, x86_64 and aarch64), cross-built
# with Zig, repaired, checked and run where an interpreter is at hand; the two
# static native archives; then a table of what was built and how it was checked.
# Not part of `make test`: a first run compiles qelm four times (see docs/PACKAGING.md).
dist: setup
	@scripts/dist.sh

# The writer's fault tests at length: 200 killed runs per case instead of 10,
# in FAULT_JOBS test processes at once; the summary (build/faults/summary.json)
# then gives the counts in docs/RELIABILITY.md. The document is written even
# when a test failed, so that it shows the failure.
# FAULT_MINUTES=m: no killed run starts after m minutes (the counts say how
# many each case made).
FAULT_RUNS ?= 200
FAULT_JOBS ?= 4
FAULT_MINUTES ?= 0
FAULT_SUMMARY := build/faults/summary.json
faults: build
	@$(PY) scripts/run_faults.py --runs $(FAULT_RUNS) --jobs $(FAULT_JOBS) --minutes $(FAULT_MINUTES) \
		--native $(NATIVE_DIR)/qelm --out $(FAULT_SUMMARY); status=$$?; \
		python3 scripts/render_reliability.py $(FAULT_SUMMARY) docs/RELIABILITY.md && exit $$status

# The recorded faults (tests/planted/*.toml) replayed one by one in a scratch
# copy of the tree (build/planted/tree, its own build kept from run to run):
# each planted, only what its tests need rebuilt, exactly its tests run, the
# file put back. Fails on a fault no test catches and on an entry whose text
# is no longer in its file; the table (entry, caught by, seconds) is printed
# and written to build/planted/summary.json. AREA=<folder> replays one src
# folder's entries, ENTRY=<text> those whose name, file or rule holds it;
# BASELINE=1 first runs each entry's tests without its fault (they must pass).
# Not part of `make test`: a first run builds the scratch tree whole.
planted: setup
	@$(PY) scripts/planted.py --jobs $(JOBS) $(if $(AREA),--area '$(AREA)') $(if $(ENTRY),--entry '$(ENTRY)') \
		$(if $(BASELINE),--baseline)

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
# (scripts/demo.sh COMMAND runs it on a qelm already built, as the
# end-to-end suite does.)
demo:
	@scripts/demo.sh

# `make demo` on a copy of the tree that was never built (tests/demo): the
# set-up, the module's build with its progress shown, the bump. A whole build
# of the module, so not part of `make e2e`.
demo-fresh: setup
	@$(PY) -m pytest -q -rs tests/demo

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
# `make cross-x86_64-linux-musl`. Zig builds the target's libc++ (and musl)
# on the first link into its cache (ZIG_GLOBAL_CACHE_DIR, else ~/.cache/zig),
# once per target: the toolchain's checks only compile.
CROSS_DIR := build/cross
cross-%: setup
	@$(CMAKE) -S . -B $(CROSS_DIR)/$* -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$*.cmake -DQELM_TESTS=OFF -DQELM_NATIVE=ON >/dev/null
	@$(CMAKE) --build $(CROSS_DIR)/$* --target qelm -j $(JOBS)

# The end-to-end suite with its native half on the glibc 2.17 build, which
# must also ask for no newer symbol version (E2E_ARGS="-k native" for that
# half alone).
OLDEST := $(CROSS_DIR)/x86_64-linux-gnu.2.17/qelm
e2e-oldest: build cross-x86_64-linux-gnu.2.17
	@QELM_NATIVE=$(CURDIR)/$(OLDEST) QELM_NATIVE_GLIBC=2.17 $(PY) -m pytest -q -rs $(E2E_ARGS) tests/e2e

# The native end-to-end suite, whole, on the static aarch64 musl build under
# qemu-user (set-up installs qemu-user-static when run as root; without it the
# run is left out, saying so): faults, signals, job control and the terminal
# included, as they all hold there. Tests needing an LD_PRELOAD shim are
# skipped, each with its reason, as on any static or emulated command (they
# run on the dynamic glibc 2.17 build).
E2E_EMULATED := tests/e2e
e2e-emulated: build
	@if ! command -v qemu-aarch64-static >/dev/null; then \
		echo "e2e-emulated: left out: qemu-aarch64-static is not installed (as root: apt-get install qemu-user-static)"; \
	else \
		$(MAKE) --no-print-directory cross-aarch64-linux-musl && \
		QELM_NATIVE=$(CURDIR)/$(CROSS_DIR)/aarch64-linux-musl/qelm QELM_NATIVE_RUNNER=qemu-aarch64-static \
			$(PY) -m pytest -q -rs -k native $(E2E_EMULATED); \
	fi

e2e-cross:
	@$(MAKE) --no-print-directory e2e-oldest E2E_ARGS="-k native"
	@$(MAKE) --no-print-directory e2e-emulated

# The unit tests that hold what depends on the C library (descriptors a child
# inherits, error texts, the raw system calls, the in-place writer's reserve)
# built by the cross toolchains into unit_cross (cmake/CrossTests.cmake) and
# run where the shipped commands run: the glibc 2.17 build directly, the
# aarch64 musl one under qemu-aarch64-static. The build directories are those
# of cross-%, so each target's libc++ is built once.
unit-cross: unit-oldest unit-emulated

unit-oldest: unit-cross-x86_64-linux-gnu.2.17
	@$(CROSS_DIR)/x86_64-linux-gnu.2.17/unit_cross --gtest_brief=1

unit-emulated: unit-cross-aarch64-linux-musl
	@qemu-aarch64-static $(CROSS_DIR)/aarch64-linux-musl/unit_cross --gtest_brief=1

unit-cross-%: setup
	@$(CMAKE) -S . -B $(CROSS_DIR)/$* -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$*.cmake -DQELM_TESTS=OFF -DQELM_NATIVE=ON \
		-DQELM_CROSS_TESTS=ON >/dev/null
	@$(CMAKE) --build $(CROSS_DIR)/$* --target unit_cross -j $(JOBS)

# The static native command per architecture as dist/qelm-VERSION-ARCH-linux.tar.gz
# with its SHA-256 file.
dist-native: setup
	@scripts/dist_native.sh

# qelm: build, test and try out. Every target does the set-up it needs.
SHELL := /bin/bash
VENV := .venv
PY := $(VENV)/bin/python
CMAKE := /usr/bin/cmake
NATIVE_DIR := build/native
ASAN_DIR := build/asan
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all setup build native module test unit e2e asan demo install install-native clean

all: build

setup:
	@scripts/setup.sh

native: setup
	@$(CMAKE) -S . -B $(NATIVE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE) --build $(NATIVE_DIR) -j $(JOBS)

module: setup
	@$(PY) -m pip install -q --no-build-isolation .

build: native module

unit: native
	@cd $(NATIVE_DIR) && ctest --output-on-failure -j $(JOBS)

e2e: build
	@QELM_NATIVE=$(CURDIR)/$(NATIVE_DIR)/qelm $(PY) -m pytest -q tests/e2e

asan: setup
	@$(CMAKE) -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELM_SANITIZE=ON >/dev/null
	@$(CMAKE) --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: unit e2e asan

demo: build
	@scripts/demo.sh

install: setup
	python3 -m pip install .

install-native: native
	$(CMAKE) --install $(NATIVE_DIR) --prefix $(PREFIX)

clean:
	rm -rf build

# Benchmarks (not part of test or CI): writes bench/RESULTS.md and bench/large_files.png.
.PHONY: bench
bench: build
	@bench/run.sh

#!/usr/bin/env bash
# `make bench`: builds the release native command and the review-screen
# benchmark, prepares bench/.venv (matplotlib for the plot, and the peers
# bump-my-version and tbump), runs every case and writes bench/RESULTS.md and
# bench/large_files.png. Extra arguments go to run.py (e.g. --quick for a
# short look: fewer runs and sizes).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-release

scripts/setup.sh libbenchmark-dev
# Debian's CMake, as in the Makefile: not one that pyenv or pip puts on PATH.
/usr/bin/cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQELM_BENCH=ON -DQELM_TESTS=OFF >/dev/null
/usr/bin/cmake --build $build -j "$(nproc)" --target qelm review_bench bench_measure

# The static musl command (make cross-x86_64-linux-musl), measured beside the
# glibc one: start-up against /bin/true, the large-file bump against the glibc
# build. A cold Zig cache first builds the toolchain's C library and libc++.
cross_start=$SECONDS
make -s cross-x86_64-linux-musl >/dev/null
if ((SECONDS - cross_start > 60)); then
    echo "bench: the static musl command took $((SECONDS - cross_start)) s to build" \
        "(a first build compiles every source with Zig; a cold Zig cache also" \
        "builds the toolchain's C library and libc++)"
fi

# matplotlib and the peers live in their own environment, never in qelm's.
if [[ ! -x bench/.venv/bin/python ]]; then
    .venv/bin/python -m venv bench/.venv
fi
if [[ ! -f bench/.venv/.installed-2 ]]; then
    bench/.venv/bin/python -m pip install -q matplotlib bump-my-version tbump \
        2> >(grep -v "^WARNING: Location" >&2)
    touch bench/.venv/.installed-2
fi

.venv/bin/python bench/run.py --build $build "$@"
.venv/bin/python bench/report.py $build/results.json bench/RESULTS.md
bench/.venv/bin/python bench/plot.py $build/results.json bench/large_files.png
echo "bench: wrote bench/RESULTS.md and bench/large_files.png"

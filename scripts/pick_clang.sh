#!/usr/bin/env bash
# Prints the clang version the fuzz build uses: one already installed, else one
# the package lists offer (16 on Debian 12, 19 on Debian 13), else 16.
for v in 16 17 18 19; do
    command -v "clang++-$v" >/dev/null 2>&1 && { echo "$v"; exit 0; }
done
for v in 16 19 18 17; do
    apt-cache show "clang-$v" >/dev/null 2>&1 && { echo "$v"; exit 0; }
done
echo 16

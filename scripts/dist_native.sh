#!/usr/bin/env bash
# The static native command per architecture, as users download it:
#
#   scripts/dist_native.sh [ARCH...]   (default: x86_64 aarch64)
#
# builds build/cross/ARCH-linux-musl/qelm (make cross-ARCH-linux-musl) and
# writes dist/qelm-VERSION-ARCH-linux.tar.gz (the command, README.md and
# LICENSE if present, in a folder qelm-VERSION-ARCH-linux) and beside it
# qelm-VERSION-ARCH-linux.tar.gz.sha256, which `sha256sum -c` checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' pyproject.toml)
say() { printf 'dist: %s\n' "$*"; }

archs=("$@")
((${#archs[@]})) || archs=(x86_64 aarch64)
mkdir -p dist
for arch in "${archs[@]}"; do
    make --no-print-directory "cross-$arch-linux-musl"
    name=qelm-$version-$arch-linux
    stage=$(mktemp -d)
    mkdir "$stage/$name"
    install -m 755 "build/cross/$arch-linux-musl/qelm" "$stage/$name/qelm"
    for doc in README.md LICENSE; do
        [[ -f $doc ]] && cp "$doc" "$stage/$name/"
    done
    # Owner, group and times fixed, so the same command gives the same archive.
    tar --owner=0 --group=0 --numeric-owner --mtime=@0 --sort=name -C "$stage" -cf - "$name" |
        gzip -n -9 >"dist/$name.tar.gz"
    rm -rf "$stage"
    (cd dist && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
    say "dist/$name.tar.gz ($(du -k "dist/$name.tar.gz" | cut -f1) kB), checked by dist/$name.tar.gz.sha256"
done

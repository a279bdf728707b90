#!/usr/bin/env bash
# An arm64 CPython from Debian's archive, to run aarch64 wheels under
# qemu-aarch64-static on this machine:
#
#   scripts/arm64_python.sh 3.X    prints a root directory holding usr/bin/python3.X
#
# The packages are fetched with apt-get download through a scratch apt state in
# build/arm64 (the machine's own package lists, architectures and installed
# packages are left as they are) and unpacked there with dpkg -x; nothing is
# installed. They come from the machine's release where it has that Python,
# else from the archive's stable, testing or unstable release, with the C
# library of that same release. Exit status 1, with the reason on standard
# error, where the archive has no such Python (Debian 12 has 3.11, Debian 13
# 3.13) or qemu is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minor=${1:?usage: arm64_python.sh 3.X}
work=$root/build/arm64
sysroot=$work/python$minor

command -v qemu-aarch64-static >/dev/null || {
    echo "qemu-aarch64-static is not installed (scripts/setup.sh installs it as root)" >&2
    exit 1
}
[[ -f $sysroot/.ready ]] && { echo "$sysroot"; exit 0; }

. "$root/scripts/debian_apt.sh"
scratch_apt "$work" deb arch=arm64 -o APT::Architecture=arm64 -o "APT::Architectures::=arm64"
release=
for s in "${suites[@]}"; do
    if apt-cache "${apt_options[@]}" madison "python$minor-minimal" 2>/dev/null | grep -q " $s/main "; then
        release=$s
        break
    fi
done
[[ -n $release ]] || { echo "Debian's archive has no arm64 python$minor" >&2; exit 1; }
# The interpreter, its standard library and the shared libraries they load,
# all from that release (a library another release names otherwise is left
# out: qelm needs none of them).
packages=("python$minor-minimal" "libpython$minor-minimal" "libpython$minor-stdlib" libc6)
libraries=(zlib1g libexpat1 libffi8 liblzma5 libbz2-1.0 libcrypt1 libuuid1 libssl3 libssl3t64)
debs=$work/debs-$minor
rm -rf "$debs" "$sysroot" && mkdir -p "$debs" "$sysroot"
# (apt's download user may not write here; the files are fetched as the caller)
(cd "$debs" && apt-get -qq "${apt_options[@]}" download "${packages[@]/%//$release}" 2>/dev/null)
for library in "${libraries[@]}"; do
    (cd "$debs" && apt-get -qq "${apt_options[@]}" download "$library/$release" 2>/dev/null) || true
done
for deb in "$debs"/*.deb; do
    dpkg -x "$deb" "$sysroot"
done
# A merged /usr (Debian 13): /lib, where the loader is looked for, is a link
# that no package of these holds.
[[ -e $sysroot/lib ]] || ln -s usr/lib "$sysroot/lib"
touch "$sysroot/.ready"
echo "$sysroot"

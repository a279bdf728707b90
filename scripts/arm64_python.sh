#!/usr/bin/env bash
# An arm64 CPython from Debian's archive, to run aarch64 wheels under
# qemu-aarch64-static on this machine:
#
#   scripts/arm64_python.sh 3.X    prints a root directory holding usr/bin/python3.X
#
# The packages are fetched with apt-get download through a scratch apt state in
# build/arm64 (the machine's own package lists, architectures and installed
# packages are left as they are) and unpacked there with dpkg -x; nothing is
# installed. Exit status 1, with the reason on standard error, where the
# archive has no such Python (Debian 12 has 3.11 only) or qemu is missing.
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

apt_options=(-o "Dir::State=$work/apt/state" -o "Dir::State::status=$work/apt/status"
             -o "Dir::Cache=$work/apt/cache" -o APT::Architecture=arm64 -o "APT::Architectures::=arm64")
mkdir -p "$work/apt/state/lists/partial" "$work/apt/cache/archives/partial"
touch "$work/apt/status"
if [[ ! -f $work/apt/.updated ]]; then
    apt-get -qq "${apt_options[@]}" update >/dev/null
    touch "$work/apt/.updated"
fi
if ! apt-cache "${apt_options[@]}" show "python$minor-minimal" >/dev/null 2>&1; then
    echo "Debian's archive has no arm64 python$minor" >&2
    exit 1
fi
# The interpreter, its standard library and the shared libraries they load.
packages=("python$minor-minimal" "libpython$minor-minimal" "libpython$minor-stdlib"
          libc6 zlib1g libexpat1 libffi8 liblzma5 libbz2-1.0 libcrypt1 libuuid1 libssl3)
debs=$work/debs-$minor
rm -rf "$debs" "$sysroot" && mkdir -p "$debs" "$sysroot"
# (apt's download user may not write here; the files are fetched as the caller)
(cd "$debs" && apt-get -qq "${apt_options[@]}" download "${packages[@]}" 2>/dev/null)
for deb in "$debs"/*.deb; do
    dpkg -x "$deb" "$sysroot"
done
touch "$sysroot/.ready"
echo "$sysroot"

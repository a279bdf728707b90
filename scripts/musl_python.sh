#!/usr/bin/env bash
# musl_python.sh 3.X: a musl CPython 3.X to run the x86-64 musllinux wheels
# with on this glibc machine, built with musl-tools' musl-gcc from Debian's
# source package of python3.X (from the machine's release, else from the
# archive's stable, testing or unstable: Debian 12 has 3.11, Debian 13 3.13)
# into build/musl-python/3.X; prints its interpreter's path, or says on
# standard error why there is none. Only what a venv and qelm need is built: modules
# needing libraries musl has no build of here (zlib, ssl, ctypes ...) fail to
# build and are left out. The source comes through a scratch apt state (the
# machine's sources lists and system are not touched).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minor=${1:?usage: musl_python.sh 3.X}
work=$root/build/musl-python
prefix=$work/$minor
python=$prefix/bin/python$minor
[[ -f $prefix/.ready ]] && { echo "$python"; exit 0; }

command -v musl-gcc >/dev/null || {
    echo "musl-gcc is not installed (scripts/setup.sh installs musl-tools as root)" >&2
    exit 1
}
# The source packages of the machine's release, then of the archive's newer ones.
. "$root/scripts/debian_apt.sh"
scratch_apt "$work" deb-src
src=$work/src-$minor
rm -rf "$src" "$prefix" && mkdir -p "$src"
fetched=
for s in "${suites[@]}"; do
    if (cd "$src" && apt-get -qq "${apt_options[@]}" source --download-only "python$minor/$s" \
            >/dev/null 2>&1); then
        fetched=$s
        break
    fi
done
[[ -n $fetched ]] || { echo "Debian's archive has no source of python$minor" >&2; exit 1; }
tar -xf "$(ls "$src"/python"$minor"_*.orig.tar.* | grep -v "\.asc$" | head -1)" -C "$src"

# musl-gcc must not be told about glibc's multiarch include directory: CPython
# asks the compiler (-print-multiarch) and dpkg-architecture for it and would
# then compile its modules against glibc's headers.
tools=$work/tools
mkdir -p "$tools"
cat >"$tools/cc" <<'CC'
#!/bin/sh
for a in "$@"; do case $a in --print-multiarch|-print-multiarch) exit 0 ;; esac; done
exec musl-gcc "$@"
CC
printf '#!/bin/sh\nexit 1\n' >"$tools/dpkg-architecture"
chmod +x "$tools/cc" "$tools/dpkg-architecture"
log=$work/build-$minor.log
(
    cd "$src"/Python-*/
    PATH=$tools:$PATH
    # pkg-config would name this machine's glibc builds of zlib and the rest.
    ./configure -q CC="$tools/cc" PKG_CONFIG=false --without-ensurepip --disable-test-modules --prefix="$prefix"
    make -j "$(nproc)" -s
    make -s install
) >"$log" 2>&1 || { echo "building python$minor with musl failed (see $log)" >&2; exit 1; }
touch "$prefix/.ready"
echo "$python"

#!/usr/bin/env bash
# Parses the portable sources for aarch64-macos and x86_64-windows-gnu, syntax
# only, with the clang inside the Zig toolchain of .venv: a platform call or
# header that crept into them fails here, on Linux, before anyone builds there.
#
# Portable: src/version, src/cast, src/config but its directory lock (lock.cpp,
# flock), and the text part of src/common (colour, path_below, terminal_text,
# text, unicode_data, utf8). The rest of src/common is the platform layer;
# portable sources reach it through its headers only.
#
# `zig c++` would first build the target's C library and libc++ (minutes, for
# mingw-w64), even to check syntax; `zig clang` is the bare compiler, so it is
# given what `zig c++ -###` shows zig passing: its libc++ headers with the
# settings it defines in place of a __config_site, its clang headers, and the
# target's C library headers from its lib/ folder. The standard headers are
# parsed once per target into a precompiled header. toml++ and nlohmann/json
# come from Debian's packages, as in the cross builds; nothing else of /usr.
#
# Exit status 1 with each failing source's diagnostics, else 0.
set -euo pipefail
cd "$(dirname "$0")/.."

zig=$(echo .venv/lib/python3*/site-packages/ziglang/zig)
[[ -x $zig ]] || { echo "seams: zig not found in .venv: run scripts/setup.sh" >&2; exit 1; }
lib=$(dirname "$zig")/lib
out=build/seams
self=scripts/check_seams.sh
targets=(aarch64-macos x86_64-windows-gnu)

portable_sources() {
    ls src/version/*.cpp src/cast/*.cpp
    ls src/config/*.cpp | grep -vx src/config/lock.cpp
    printf 'src/common/%s.cpp\n' colour path_below terminal_text text unicode_data utf8
}

# The settings libc++ reads from __config_site, as zig defines them.
libcxx_settings=(-D_LIBCPP_ABI_VERSION=1 -D_LIBCPP_ABI_NAMESPACE=__1 -D_LIBCPP_HAS_THREADS=1
    -D_LIBCPP_HAS_MONOTONIC_CLOCK -D_LIBCPP_HAS_TERMINAL -D_LIBCPP_HAS_MUSL_LIBC=0
    -D_LIBCXXABI_DISABLE_VISIBILITY_ANNOTATIONS -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS
    -D_LIBCPP_HAS_VENDOR_AVAILABILITY_ANNOTATIONS=0 -D_LIBCPP_HAS_FILESYSTEM=1
    -D_LIBCPP_HAS_RANDOM_DEVICE -D_LIBCPP_HAS_LOCALIZATION -D_LIBCPP_HAS_UNICODE
    -D_LIBCPP_HAS_WIDE_CHARACTERS -D_LIBCPP_HAS_NO_STD_MODULES -D_LIBCPP_PSTL_BACKEND_SERIAL
    -D_LIBCPP_HARDENING_MODE=_LIBCPP_HARDENING_MODE_NONE
    -D_LIBCPP_ASSERTION_SEMANTIC_DEFAULT=_LIBCPP_ASSERTION_SEMANTIC_IGNORE)

# A target's triple and defines, and its C library's headers.
target_flags() {
    case $1 in
    aarch64-macos)
        args=(-target aarch64-apple-macos13.0)
        libc=$lib/libc/include/any-darwin-any ;;
    x86_64-windows-gnu)
        args=(-target x86_64-unknown-windows-gnu -D__MSVCRT_VERSION__=0xE00 -D_WIN32_WINNT=0x0a00)
        libc=$lib/libc/include/any-windows-any ;;
    esac
}

# The compiler's arguments for one target, one a line, in a file the compiler
# reads (@file), so the parallel checks below share them as they are.
write_flags() {
    local args libc
    target_flags "$1"
    args=(-std=c++23 -Wall -Wextra -Wpedantic -nostdinc -nostdinc++ "${args[@]}"
        -isystem "$lib/libcxx/include" -isystem "$lib/libcxxabi/include" -isystem "$lib/include"
        -isystem "$libc" "${libcxx_settings[@]}" -isystem "$out/headers" -Isrc
        -DTOML_ENABLE_UNRELEASED_FEATURES=1 -DTOML_HEADER_ONLY=0)
    printf '"%s"\n' "${args[@]}" >"$2"
}

# The standard headers the portable sources use, <cfloat> first: the macOS
# headers' math.h takes <float.h> for its infinity and NaN alone, after which a
# later <cfloat> adds nothing and FLT_RADIX (which toml++ checks) stays
# undefined. That is the toolchain's headers, not a platform call.
write_prefix() {
    printf '#include <%s>\n' cfloat algorithm array cerrno cstddef cstdint cstdlib cstring \
        exception expected filesystem initializer_list limits new optional span string \
        string_view system_error utility vector >"$1"
}

# A target's arguments and precompiled standard headers, made again when the
# toolchain or this script is newer.
prepare() {
    local dir=$out/$1
    mkdir -p "$dir"
    [[ $dir/std.pch -nt $zig && $dir/std.pch -nt $self && $dir/flags -nt $self ]] && return 0
    write_flags "$1" "$dir/flags"
    write_prefix "$dir/std.hpp"
    "$zig" clang @"$dir/flags" -x c++-header "$dir/std.hpp" -o "$dir/std.pch"
}

# One source for one target; its diagnostics are printed whole, at once.
check_one() {
    local target=$1 source=$2 diagnostics
    if ! diagnostics=$("$zig" clang @"$out/$target/flags" -include-pch "$out/$target/std.pch" \
        -fsyntax-only "$source" 2>&1); then
        printf 'seams: %s does not compile for %s:\n%s\n' "$source" "$target" "$diagnostics" >&2
        return 1
    fi
    [[ -z $diagnostics ]] || printf '%s\n' "$diagnostics" >&2
}

mkdir -p "$out/headers"
ln -sfn /usr/include/toml++ "$out/headers/toml++"
ln -sfn /usr/include/nlohmann "$out/headers/nlohmann"
for target in "${targets[@]}"; do prepare "$target" & done
for target in "${targets[@]}"; do wait -n || exit 1; done

export zig out
export -f check_one
sources=$(portable_sources)
for target in "${targets[@]}"; do sed "s|^|$target |" <<<"$sources"; done |
    xargs -P "$(nproc)" -L 1 bash -c 'check_one "$@"' check_one ||
    { echo "seams: a portable source uses what macOS or Windows lacks (see above)" >&2; exit 1; }
echo "seams: $(wc -l <<<"$sources") portable sources parse for ${targets[*]}"

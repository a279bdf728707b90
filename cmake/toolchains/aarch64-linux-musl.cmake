# Cross build for aarch64-linux-musl with Zig (see zig.cmake).
set(QELM_ZIG_TARGET aarch64-linux-musl)
set(QELM_ZIG_SYSTEM Linux)
set(QELM_ZIG_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)

# Cross build for aarch64-macos with Zig (see zig.cmake).
set(QELM_ZIG_TARGET aarch64-macos)
set(QELM_ZIG_SYSTEM Darwin)
set(QELM_ZIG_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)

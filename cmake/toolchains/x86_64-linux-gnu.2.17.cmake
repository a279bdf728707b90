# Cross build for x86_64-linux-gnu.2.17 with Zig (see zig.cmake).
set(QELM_ZIG_TARGET x86_64-linux-gnu.2.17)
set(QELM_ZIG_SYSTEM Linux)
set(QELM_ZIG_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)

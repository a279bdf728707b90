# Cross build for x86_64-windows-gnu with Zig (see zig.cmake).
set(QELM_ZIG_TARGET x86_64-windows-gnu)
set(QELM_ZIG_SYSTEM Windows)
set(QELM_ZIG_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)

# Cross builds with Zig's C and C++ toolchain (the `ziglang` wheel that
# scripts/setup.sh installs into .venv): each target's file sets
# QELM_ZIG_TARGET, QELM_ZIG_SYSTEM and QELM_ZIG_PROCESSOR and includes this.
# The compiler brings the target's C library (glibc at a chosen version, musl,
# mingw-w64) and libc++; nothing is taken from the build machine's /usr but
# the headers of toml++ and nlohmann/json (CMakeLists.txt, QELM_CROSS).
set(CMAKE_SYSTEM_NAME ${QELM_ZIG_SYSTEM})
set(CMAKE_SYSTEM_PROCESSOR ${QELM_ZIG_PROCESSOR})
set(QELM_CROSS ON)

get_filename_component(qelm_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
file(GLOB qelm_zig ${qelm_root}/.venv/lib/python3*/site-packages/ziglang/zig)
if(NOT qelm_zig)
  message(FATAL_ERROR "zig not found in .venv: run scripts/setup.sh")
endif()

# One small script per tool, as CMake wants a single program for each.
set(qelm_zig_bin ${qelm_root}/build/zig-tools/${QELM_ZIG_TARGET})
foreach(tool cc c++ ar ranlib)
  set(target_option "")
  if(tool STREQUAL "cc" OR tool STREQUAL "c++")
    set(target_option "-target ${QELM_ZIG_TARGET}")
  endif()
  file(WRITE ${qelm_zig_bin}/${tool}.tmp "#!/bin/sh\nexec '${qelm_zig}' ${tool} ${target_option} \"$@\"\n")
  file(COPY_FILE ${qelm_zig_bin}/${tool}.tmp ${qelm_zig_bin}/${tool} ONLY_IF_DIFFERENT)
  file(CHMOD ${qelm_zig_bin}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_C_COMPILER ${qelm_zig_bin}/cc)
set(CMAKE_CXX_COMPILER ${qelm_zig_bin}/c++)
# Zig builds the target's C library and libc++ on the first link, once per
# set of options (in its own cache). CMake's checks of the compiler only
# compile (the named target makes its identification compile-only), so the
# first link is the build's own, and the command and the tests share what it built.
set(CMAKE_C_COMPILER_TARGET ${QELM_ZIG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${QELM_ZIG_TARGET})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_AR ${qelm_zig_bin}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${qelm_zig_bin}/ranlib CACHE FILEPATH "")

# Libraries and headers of the target only; programs (Python) of the build machine.
set(CMAKE_FIND_ROOT_PATH ${qelm_zig_bin})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

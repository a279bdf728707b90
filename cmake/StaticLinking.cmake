# How qelm links, so that the native command and the _qelm module run on any
# x86-64 Linux with glibc 2.35 (the command) or 2.34 (the module) and nothing
# else installed.
#
# qelm_shipped(<target> [EXPORTS <version script>]): the C++ runtime linked in,
# nothing exported but what the version script names, stripped in Release.

# Our own symbols stay inside the object they are linked into.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

function(qelm_shipped target)
  cmake_parse_arguments(S "" "EXPORTS" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  # Keep the archives' symbols (libstdc++) out of the dynamic symbol table.
  # Unused sections dropped; stripped in Release.
  target_link_options(${target} PRIVATE LINKER:--gc-sections $<$<CONFIG:Release>:-s>)
  if(NOT QELM_CROSS)  # (Zig's driver takes no --exclude-libs; its libc++ exports nothing)
    target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL)
  endif()
  if(QELM_CROSS)
    # Zig links its libc++ in; a musl command is linked fully static (no
    # dynamic loader to start), a glibc one against the version its target names.
    if(type STREQUAL "EXECUTABLE" AND QELM_ZIG_TARGET MATCHES "musl")
      target_link_options(${target} PRIVATE -static)
      # Its first allocations from a buffer of its own: see the file.
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/native/start_arena_new.cpp)
    endif()
  elseif(QELM_STATIC AND NOT QELM_SANITIZE)
    # The C++ runtime in; its arc4random (glibc 2.36) bound to our own: see
    # src/link/arc4random.cpp.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/link/arc4random.cpp)
    target_link_options(${target} PRIVATE -static-libstdc++ LINKER:--defsym=arc4random=qelm_arc4random)
    # The unwinder: the module takes it from the system's libgcc_s, as GCC 12's
    # static one needs glibc 2.35 (_dl_find_object) and the wheel aims lower;
    # the command links it in, as loading libgcc_s costs it a sixth of its
    # start-up time, and so needs glibc 2.35.
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -static-libgcc)
    endif()
  endif()
  if(S_EXPORTS)
    target_link_options(${target} PRIVATE LINKER:--version-script=${S_EXPORTS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${S_EXPORTS})
  endif()
endfunction()

# The unit tests that hold what depends on the C library, built by a cross
# toolchain (cmake/toolchains) into `unit_cross` and run on the target
# (`make unit-cross`): descriptors a child inherits, error texts, the raw
# system calls, the in-place writer. Google Test is built from Debian's
# googletest source package. ICU is the build machine's only, so the tests
# that compare with it stay out.
set(qelm_gtest_source /usr/src/googletest CACHE PATH "Google Test's source (Debian's googletest)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${qelm_gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

file(GLOB cross_test_sources CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/common/*_test.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/support/*.cpp)
list(FILTER cross_test_sources EXCLUDE REGEX "/(text|unicode_data)_test\\.cpp$")
list(APPEND cross_test_sources ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/git/runner_test.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/writer/in_place_test.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit/writer/write_run.cpp)
add_executable(unit_cross EXCLUDE_FROM_ALL ${cross_test_sources})
target_include_directories(unit_cross PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/unit)
target_compile_definitions(unit_cross PRIVATE QELM_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(unit_cross PRIVATE qelm_common qelm_git qelm_writer gtest_main gmock)
if(QELM_ZIG_TARGET MATCHES "musl")
  target_link_options(unit_cross PRIVATE -static)
endif()

# Helpers that give every subsystem folder the same shape:
#   <dir>/src   sources and headers (the include root)
#   <dir>/test  one gtest executable per library
#   <dir>/bench Google Benchmark programs, one per *_bench.cpp

set(TELVOR_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/test-launcher.sh)

# telvor_add_library(<name> [DEPS <targets>...])
# Static, position-independent library from every source under src/.
function(telvor_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# telvor_add_tests(<name> [DEPS <targets>...])
# One gtest executable from every source under test/, each test run by the
# launcher in a fresh temporary working folder with the test environment.
function(telvor_add_tests name)
  if(NOT TELVOR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/test)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${TELVOR_TEST_LAUNCHER})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# telvor_add_benchmarks([DEPS <targets>...])
# One executable per bench/<unit>_bench.cpp; built, never run by ctest.
function(telvor_add_benchmarks)
  if(NOT TELVOR_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(_source ${_sources})
    get_filename_component(_name ${_source} NAME_WE)
    add_executable(${_name} ${_source})
    target_link_libraries(${_name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  endforeach()
endfunction()

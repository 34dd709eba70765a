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
# One gtest executable from every source under test/, run by the launcher
# with the test environment; its main gives each test a fresh temporary
# working folder (test_main/test_isolation.h).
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
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock telvor_gtest_main)
  telvor_run_gtest_program(${name})
endfunction()

# telvor_run_gtest_program(<target>)
# Runs a gtest program's tests under ctest, each in its own process through
# the launcher, and lists the program among those run whole.
function(telvor_run_gtest_program target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${TELVOR_TEST_LAUNCHER})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  telvor_list_whole_run($<TARGET_FILE:${target}>)
endfunction()

# telvor_list_whole_run(<command>...)
# A test program run whole, all its tests in one process and in a shuffled
# order, by scripts/run-test-programs after ctest; what runs the program
# (xvfb-run) comes first. One line of test-programs.txt in the build folder.
function(telvor_list_whole_run)
  list(JOIN ARGN " " _line)
  set_property(GLOBAL APPEND PROPERTY TELVOR_WHOLE_RUNS "${_line}")
endfunction()

# Writes test-programs.txt; called once every program is known.
function(telvor_write_whole_runs)
  get_property(_runs GLOBAL PROPERTY TELVOR_WHOLE_RUNS)
  list(JOIN _runs "\n" _content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.txt CONTENT "${_content}\n")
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

# Helpers that give every subsystem folder the same shape:
#   <dir>/src   sources and headers (the include root)
#   <dir>/test  one gtest executable per library
#   <dir>/bench Google Benchmark programs, one per *_bench.cpp

set(TELVOR_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/test-launcher.sh)

# Precompiled headers. Most sources of a test program, or of a GUI library,
# include the same third-party headers (gtest, Qt, ROS messages), whose
# parsing costs more than the rest of a small source; the target parses them
# once into a precompiled header instead. Only headers that most of the
# target's sources include anyway go in: one a source does not use costs it
# more to load than it saves, and a project header there would hide a
# missing include.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which checks
# that every source includes what it uses.
set(TELVOR_PCH_GTEST <gtest/gtest.h> <cmath> <cstring>)
# What the navigation model's headers and the bag tests bring in; rosbag
# only for programs most of whose sources read bags.
set(TELVOR_PCH_ROS_MESSAGES <ros/duration.h> <ros/time.h> <std_msgs/ColorRGBA.h>
  <std_msgs/Header.h> <geometry_msgs/Pose.h> <geometry_msgs/Vector3.h>)
set(TELVOR_PCH_ROSBAG <rosbag/message_instance.h> <nav_msgs/OccupancyGrid.h> <nav_msgs/Path.h>)
# Qt without widgets, for the models; then the widgets.
set(TELVOR_PCH_QT_GUI <QObject> <QString> <QStringList> <QColor> <QImage> <QPainter>)
set(TELVOR_PCH_QT_WIDGETS <QAction> <QDialog> <QGraphicsItem> <QGraphicsScene> <QGraphicsView>
  <QLabel> <QMenu> <QPushButton> <QTreeWidget> <QWidget>)

# telvor_precompile_headers(<target> <list variable>...)
# Precompiles for the target's sources the headers of the TELVOR_PCH_* lists
# named.
function(telvor_precompile_headers target)
  set(_headers)
  foreach(_list ${ARGN})
    list(APPEND _headers ${${_list}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${_headers})
  # ccache caches a source built on a precompiled header, and the header
  # itself, only when allowed to take the macros and __TIME__ seen by the
  # source from the header's own hash.
  get_target_property(_launcher ${target} CXX_COMPILER_LAUNCHER)
  if(_launcher MATCHES "ccache")
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${_launcher})
  endif()
endfunction()

# telvor_quick_to_build(<target>)
# In the sanitizer tree, a test program's or a benchmark's own sources (not
# the libraries it tests or measures) are optimised as for debugging (-Og):
# under the sanitizers that takes a third less time to compile than -O1,
# most of whose time goes into code generation, and the sources still run
# about as fast. The sanitizers' checks are the same.
function(telvor_quick_to_build target)
  if(TELVOR_SANITIZE)
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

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
  telvor_quick_to_build(${name})
  telvor_precompile_headers(${name} TELVOR_PCH_GTEST)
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

# telvor_write_whole_runs([FIRST <targets>...])
# Writes test-programs.txt; called once every program is known. The runs of
# the FIRST targets lead, in that order: run several at a time, the longest
# started first end about together.
function(telvor_write_whole_runs)
  cmake_parse_arguments(ARG "" "" "FIRST" ${ARGN})
  get_property(_runs GLOBAL PROPERTY TELVOR_WHOLE_RUNS)
  set(_first "")
  foreach(_target IN LISTS ARG_FIRST)
    foreach(_run IN LISTS _runs)
      string(FIND "${_run}" "$<TARGET_FILE:${_target}>" _at)
      if(_at GREATER -1)
        list(APPEND _first "${_run}")
      endif()
    endforeach()
  endforeach()
  if(_first)
    list(REMOVE_ITEM _runs ${_first})
    list(PREPEND _runs ${_first})
  endif()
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
    telvor_quick_to_build(${_name})
    target_link_libraries(${_name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  endforeach()
endfunction()

# Every third-party library is a Debian package found through pkg-config or
# CMake's own config files; see scripts/install-deps for the package list.
find_package(PkgConfig REQUIRED)

# rosbag_storage.pc requires a pluginlib.pc that Debian does not ship.
set(ENV{PKG_CONFIG_PATH} "${CMAKE_CURRENT_LIST_DIR}/pkgconfig:$ENV{PKG_CONFIG_PATH}")

pkg_check_modules(ROS_CORE REQUIRED IMPORTED_TARGET
  roscpp rostime rosconsole roscpp_serialization xmlrpcpp cpp_common)
pkg_check_modules(ROS_BAG REQUIRED IMPORTED_TARGET rosbag_storage)
pkg_check_modules(ROS_TF2 REQUIRED IMPORTED_TARGET tf2_ros tf2)
# The bag record check decompresses chunks itself, as rosbag does.
pkg_check_modules(ROS_LZ4 REQUIRED IMPORTED_TARGET roslz4)
find_package(BZip2 REQUIRED)
# The loaded bag keeps its BZ2 chunks as LZ4 in memory and knows the chunks
# it reads again by their XXH3 digest.
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# The PNG tests read the rows' filter bytes through zlib.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(AGG REQUIRED IMPORTED_TARGET libagg)

find_package(Threads REQUIRED)
find_package(Boost REQUIRED COMPONENTS filesystem)
find_package(Qt5 REQUIRED COMPONENTS Core Gui Widgets Test)
# Qt's test library hands its users the build folder's path (for
# QFINDTESTDATA, which no test uses). A path in the definitions would make
# each clone's precompiled headers its own, and every source built on them
# miss the compiler cache.
get_target_property(_qt_test_definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_qt_test_definitions}")

# stb: Debian's libstb holds the implementation; never define STB_*_IMPLEMENTATION.
add_library(telvor_stb INTERFACE)
target_include_directories(telvor_stb SYSTEM INTERFACE /usr/include/stb)
target_link_libraries(telvor_stb INTERFACE stb)

if(TELVOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TELVOR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

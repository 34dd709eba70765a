#!/bin/sh
# Runs one test program in a fresh temporary working folder with the fixed
# test environment; the folder is removed afterwards. (The program's main
# gives each of its tests a fresh folder of its own as well.)
#   cmake/test-launcher.sh build/sanitize/bin/<program> [gtest options]
dir=$(mktemp -d "${TMPDIR:-/tmp}/telvor-test.XXXXXX") || exit 1
export ROS_HOME="$dir/ros_home"
mkdir -p "$ROS_HOME"
export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C
# A closed loopback port: no test reaches a master it did not start itself.
export ROS_MASTER_URI="${TELVOR_TEST_MASTER_URI:-http://127.0.0.1:9}"
export ROS_HOSTNAME=127.0.0.1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1}"
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan-suppressions.txt:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# A program named relative to where the launcher was started.
case $1 in
  /*) ;;
  */*) program="$(pwd)/$1" && shift && set -- "$program" "$@" ;;
esac
cd "$dir" || exit 1
"$@"
rc=$?
cd / && rm -rf "$dir"
exit $rc

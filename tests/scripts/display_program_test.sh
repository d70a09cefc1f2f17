#!/usr/bin/env bash
# A test program on the display that scripts/demo makes on a computer without one: its tests
# named '*.WithAWindowManager*' run there with the window manager, and its tests named
# '*.WithoutAWindowManager*' once the window manager ended.
#
#   display_program_test.sh SOURCE_DIR TEST_PROGRAM [PROGRAM_DIR]
#
# With PROGRAM_DIR, the test program finds the program folder there (ORMIDON_PROGRAM_DIR).
set -euo pipefail
source "$1/scripts/demo-display"
program=$2
if [ $# -ge 3 ]; then
  export ORMIDON_PROGRAM_DIR=$3
fi

run_dir=$(mktemp -d)
trap 'demo_display_stop; rm -rf "$run_dir"' EXIT

# Runs the program's tests that match $1; some must match.
run() {
  local output
  output=$("$program" --gtest_filter="$1" 2>&1) || {
    echo "$output"
    exit 1
  }
  echo "$output"
  grep -q '^\[  PASSED  \] [1-9][0-9]* test' <<<"$output" || {
    echo "FAIL: no test matched $1" >&2
    exit 1
  }
}

# As on a computer without a display: whatever this one has is not used. The window
# manager and the programs keep what they write in the test's folder, not in the home folder.
unset DISPLAY WAYLAND_DISPLAY
export XDG_CACHE_HOME=$run_dir/cache XDG_CONFIG_HOME=$run_dir/config
demo_display_start "$run_dir"
run '*.WithAWindowManager*'

# The same display without its window manager.
demo_end_processes 5 "$demo_display_wm_pid"
demo_display_wm_pid=""
run '*.WithoutAWindowManager*'

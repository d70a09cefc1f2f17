#!/usr/bin/env bash
# The start and the end of scripts/demo. The demo runs this build's programs from a folder
# of the test's own (its Setting.ini and build/demo stay untouched), with an empty home
# folder. A Setting.ini that cannot be read (a folder, a link to nothing, a file this user
# may not read) stops it with the reason before it starts or writes anything. On a computer
# without a display, a SIGTERM to the script, once while its VNC server starts and once while
# its program and a Tamburo that the program started show their windows, ends every process
# that the demo started and leaves nothing under HOME and nothing of the display; nothing
# says that an X connection broke. On a display of the user's own the demo starts no display,
# and its end leaves nothing under HOME either: what the programs keep for themselves goes
# into the demo's folder on both.
#
#   demo_end_test.sh SOURCE_DIR PROGRAM_DIR WORK_PARENT
set -euo pipefail
source_dir=$1 program_dir=$2
source "$source_dir/scripts/demo-display"

work=$(mktemp -d "$3/demo-end.XXXXXX")
home=$work/home built=$work/build out=$work/demo.out
demo=""

# The running processes that the demo started: they, and only they, have this HOME.
started_processes() {
  local file pid
  while read -r file; do
    pid=${file#/proc/}
    pid=${pid%/environ}
    if demo_running "$pid"; then echo "$pid"; fi
  done < <(grep -lzxF "HOME=$home" /proc/[0-9]*/environ 2>/dev/null)
  return 0
}

# The process names of the ids given.
names_of() {
  local pid
  for pid in "$@"; do printf ' %s' "$(cat "/proc/$pid/comm" 2>/dev/null)"; done
}

finish() {
  # After a failure: nothing of the demo stays, whatever state it is in.
  local left
  [ -z "$demo" ] || demo_end_processes 30 "$demo"
  mapfile -t left < <(started_processes)
  demo_end_processes 5 ${left[@]+"${left[@]}"}
  # The display that stands for the user's own.
  demo_display_stop
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the demo printed:" >&2
  cat "$out" >&2 2>/dev/null || true
  exit 1
}

# Waits up to $1 seconds (real time) until the command that follows succeeds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 20))); do
    if "$@"; then return 0; fi
    demo_running "$demo" || return 1
    sleep 0.05
  done
  return 1
}

# The programs as this build made them and what they read; no Setting.ini.
mkdir -p "$home" "$built/bin"
for entry in ormidon ormidon-sim Tamburo CtrlFile.ini alarm.wav BMP; do
  cp -al "$program_dir/$entry" "$built/bin/" 2>/dev/null ||
    cp -a "$program_dir/$entry" "$built/bin/"
done

# The program that the demo starts: Tamburo as its child, then the program itself.
cat >"$work/program" <<'EOF'
#!/bin/sh
work=$(dirname "$0")
"$work/build/bin/Tamburo" &
echo $! >"$work/tamburo.pid"
echo $$ >"$work/program.pid"
exec "$work/build/bin/ormidon" "$@"
EOF
chmod +x "$work/program"

# The demo's environment as a user without a display has it, with an empty HOME.
readonly demo_environment=(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM
  -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME
  HOME="$home" ORMIDON_DEMO_BUILT="$built" ORMIDON_DEMO_PROGRAM="$work/program")

# Starts the demo in the background; the arguments go before bash (variables of its
# environment).
start_demo() {
  rm -f "$work/program.pid" "$work/tamburo.pid"
  # One simple command, so that its process id is the script's.
  "${demo_environment[@]}" "$@" bash "$source_dir/scripts/demo" >"$out" 2>&1 &
  demo=$!
}

# Runs the demo with Setting.ini unreadable and expects it to stop at once, saying why
# ($1) and that the program's default address is not on this computer, with status 1,
# nothing started and nothing written. The other arguments go before bash (a command that
# runs it).
expect_refused() {
  local why=$1 status=0 left
  shift
  "${demo_environment[@]}" "$@" bash "$source_dir/scripts/demo" >"$out" 2>&1 </dev/null ||
    status=$?
  [ "$status" = 1 ] || fail "Setting.ini unreadable ($why): the demo ended with $status, not 1"
  grep -qF "$built/bin/Setting.ini cannot be read ($why)" "$out" ||
    fail "the demo does not say that Setting.ini cannot be read ($why)"
  grep -qF "192.168.1.10, port 80, which is not on this computer" "$out" ||
    fail "the demo does not say where the program would log in"
  ! grep -q "^== " "$out" || fail "the demo went on after the unreadable Setting.ini"
  mapfile -t left < <(started_processes)
  [ ${#left[@]} -eq 0 ] || fail "still running:$(names_of "${left[@]}") (${left[*]})"
  [ ! -e "$built/demo" ] || fail "the demo made $built/demo"
  [ -z "$(find "$home" -mindepth 1)" ] || fail "written under HOME: $(find "$home" -mindepth 1)"
  echo "Setting.ini unreadable ($why): the demo stopped and started nothing"
}

# The VNC server that the demo started, once it runs.
vnc_server() {
  local children=() pid name
  # One line of ids without a line end: read fails at its end but keeps what it read.
  { read -r -a children <"/proc/$demo/task/$demo/children"; } 2>/dev/null || true
  for pid in ${children[@]+"${children[@]}"}; do
    { read -r name <"/proc/$pid/comm"; } 2>/dev/null || continue
    if [ "$name" = Xtigervnc ]; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# Ends the demo by SIGTERM and checks what is left: no process it started, nothing under
# HOME, no lock file or socket of the display that server $1 held (none: the user's own).
end_demo_and_check() {
  local server=$1 n="" left status=0 written
  if [ -n "$server" ]; then
    n=$(tr '\0' '\n' <"/proc/$server/cmdline" | sed -n 's/^:\([0-9]*\)$/\1/p' | head -1) || n=""
  fi
  kill -TERM "$demo"
  # The program's orderly close may take its bound (20 s), the rest 5 s each.
  for _ in $(seq 600); do
    demo_running "$demo" || break
    sleep 0.1
  done
  if demo_running "$demo"; then fail "the demo did not end within 60 s of SIGTERM"; fi
  wait "$demo" || status=$?
  demo=""
  mapfile -t left < <(started_processes)
  [ ${#left[@]} -eq 0 ] || fail "still running:$(names_of "${left[@]}") (${left[*]})"
  written=$(find "$home" -mindepth 1)
  [ -z "$written" ] || fail "written under HOME: $written"
  # Another display's server may take the number at once: only this server's are looked for.
  if [ -n "$server" ]; then
    [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" != "$server" ] ||
      fail "/tmp/.X$n-lock of the server is left"
    if [ -S "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      fail "/tmp/.X11-unix/X$n is left"
    fi
  fi
  ! compgen -G "$built/demo/run.*" >/dev/null || fail "the run folder is left"
  if grep -qiE 'X11 connection broke|XIO: +fatal' "$out"; then fail "a broken X connection"; fi
  [ "$status" = 143 ] || fail "the demo ended with status $status, not 143 (SIGTERM)"
}

# A Setting.ini that cannot be read, of each kind.
setting=$built/bin/Setting.ini
mkdir "$setting"
expect_refused "it is a folder"
rmdir "$setting"
ln -s "$work/nothing" "$setting"
expect_refused "it is a link to nothing"
rm -f "$setting"
printf '[Ormidon]\nServer Name=127.0.0.1\nServerPort=8080\n' >"$setting"
chmod 000 "$setting"
# Root reads any file; without the two capabilities that let it, it reads as the file's
# mode says, as any other user.
readonly no_override=(setpriv "--bounding-set=-dac_override,-dac_read_search" --inh-caps=-all)
if [ "$(id -u)" -ne 0 ]; then
  expect_refused "this user may not read it"
elif "${no_override[@]}" true 2>/dev/null; then
  expect_refused "this user may not read it" "${no_override[@]}"
else
  echo "skipped: a Setting.ini without read permission (root, and setpriv cannot drop" \
    "CAP_DAC_OVERRIDE here)"
fi
rm -f "$setting"

# What the program keeps for itself goes into the demo's folder: its settings, caches, data
# and state.
expect_kept_in_demo_folder() {
  local pid=$1 name value
  for name in XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME; do
    value=$(grep -zs "^$name=" "/proc/$pid/environ" | tr -d '\0') || value=""
    case ${value#*=} in
      "$built/demo/"?*) ;;
      *) fail "the program's $name is '${value#*=}', not in $built/demo/" ;;
    esac
  done
}

# While the VNC server starts.
start_demo
wait_for 120 vnc_server >/dev/null || fail "the demo started no VNC server"
server=$(vnc_server)
end_demo_and_check "$server"
echo "ended while the VNC server $server started: nothing left"

# While the program and Tamburo each show a window on the display (their _NET_WM_PID).
start_demo
wait_for 120 test -s "$work/program.pid" || fail "the program did not start"
wait_for 10 test -s "$work/tamburo.pid" || fail "Tamburo did not start"
program=$(cat "$work/program.pid")
tamburo=$(cat "$work/tamburo.pid")
display=$(grep -zs '^DISPLAY=' "/proc/$program/environ" | tr -d '\0') ||
  fail "the program has no DISPLAY"
authority=$(grep -zs '^XAUTHORITY=' "/proc/$program/environ" | tr -d '\0') ||
  fail "the program has no XAUTHORITY"
export "${display?}" "${authority?}"
window_of() {
  local window
  for window in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
    xprop -id "$window" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $1" &&
      return 0
  done
  return 1
}
wait_for 120 window_of "$program" || fail "no window of the program on $DISPLAY"
wait_for 60 window_of "$tamburo" || fail "no window of Tamburo on $DISPLAY"

# Every process the demo started runs now: the script, the recorder, the VNC server, the
# window manager, the program and Tamburo.
mapfile -t started < <(started_processes)
names=$(names_of "${started[@]}")
echo "started:$names"
for name in bash ormidon-sim Xtigervnc openbox ormidon Tamburo; do
  [[ "$names " == *" $name "* ]] || fail "no $name among the processes started:$names"
done
# The display's authority file is in the demo's folder, and the script says how X tools
# reach the display through it.
case $XAUTHORITY in
  "$built/demo/"*) ;;
  *) fail "XAUTHORITY $XAUTHORITY is not in $built/demo/" ;;
esac
grep -qF "DISPLAY=$DISPLAY XAUTHORITY=$(printf '%q' "$XAUTHORITY") xprop -root" "$out" ||
  fail "the demo does not say how X tools reach its display"
expect_kept_in_demo_folder "$program"

end_demo_and_check "$(vnc_server)"
# What the started processes keep for themselves went to the demo's folder.
[ -f "$built/demo/cache/openbox/openbox.log" ] || fail "openbox kept no log in $built/demo/cache"
echo "ended on its VNC display: nothing left"

# On a display of the user's own (one that this test starts, with a window manager, that
# keeps what it writes in the test's folder): the demo starts none and uses it.
mkdir -p "$work/display"
XDG_CONFIG_HOME=$work/display/config XDG_CACHE_HOME=$work/display/cache \
  demo_display_start "$work/display"
start_demo DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY"
wait_for 120 test -s "$work/program.pid" || fail "the program did not start"
wait_for 10 test -s "$work/tamburo.pid" || fail "Tamburo did not start"
program=$(cat "$work/program.pid")
tamburo=$(cat "$work/tamburo.pid")
wait_for 120 window_of "$program" || fail "no window of the program on $DISPLAY"
wait_for 60 window_of "$tamburo" || fail "no window of Tamburo on $DISPLAY"
mapfile -t started < <(started_processes)
names=$(names_of "${started[@]}")
echo "started:$names"
for name in bash ormidon-sim ormidon Tamburo; do
  [[ "$names " == *" $name "* ]] || fail "no $name among the processes started:$names"
done
for name in Xtigervnc openbox; do
  [[ "$names " != *" $name "* ]] || fail "a display of the demo's own:$names"
done
expect_kept_in_demo_folder "$program"
end_demo_and_check ""
echo "ended on the user's display: nothing left"
echo "ok"

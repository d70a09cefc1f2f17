#!/usr/bin/env bash
# The end of scripts/demo on a computer without a display. The demo runs this build's
# programs from a folder of the test's own (its Setting.ini and build/demo stay untouched),
# with an empty home folder. A SIGTERM to the script, once while its VNC server starts and
# once while its program and a Tamburo that the program started show their windows, ends
# every process that the demo started and leaves nothing under HOME and nothing of the
# display; nothing says that an X connection broke.
#
#   demo_end_test.sh SOURCE_DIR PROGRAM_DIR WORK_PARENT
set -euo pipefail
source_dir=$1 program_dir=$2
source "$source_dir/scripts/demo-process"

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

start_demo() {
  rm -f "$work/program.pid" "$work/tamburo.pid"
  # One simple command, so that its process id is the script's.
  env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME \
    -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$home" ORMIDON_DEMO_BUILT="$built" \
    ORMIDON_DEMO_PROGRAM="$work/program" bash "$source_dir/scripts/demo" >"$out" 2>&1 &
  demo=$!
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
# HOME, no lock file or socket of the display that server $1 held.
end_demo_and_check() {
  local server=$1 n left status=0 written
  n=$(tr '\0' '\n' <"/proc/$server/cmdline" | sed -n 's/^:\([0-9]*\)$/\1/p' | head -1) || n=""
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
  [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" != "$server" ] ||
    fail "/tmp/.X$n-lock of the server is left"
  if [ -S "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    fail "/tmp/.X11-unix/X$n is left"
  fi
  ! compgen -G "$built/demo/run.*" >/dev/null || fail "the run folder is left"
  if grep -qiE 'X11 connection broke|XIO: +fatal' "$out"; then fail "a broken X connection"; fi
  [ "$status" = 143 ] || fail "the demo ended with status $status, not 143 (SIGTERM)"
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

end_demo_and_check "$(vnc_server)"
# What the started processes keep for themselves went to the demo's folder.
[ -f "$built/demo/cache/openbox/openbox.log" ] || fail "openbox kept no log in $built/demo/cache"
echo "ok"

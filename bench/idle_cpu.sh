#!/usr/bin/env bash
# Idle CPU of the home screen and the start-up time of the desktop game.
#
#   bash bench/idle_cpu.sh BINARY
#
# Starts a private Xvfb, runs BINARY on it with a fresh data folder, waits for
# the window and for loading to finish, then samples the process's CPU time
# (utime + stime of all its threads, from /proc) over a quiet stretch. The
# loop sleeps on events while nothing moves, so the figure should be close to
# zero. Also prints the "first frame presented after X ms" line the game
# writes to its log. Exits non-zero only when something could not be
# measured, never because a figure is high.
set -u

SAMPLE_SECONDS=${IDLE_SAMPLE_SECONDS:-10}
SETTLE_SECONDS=${IDLE_SETTLE_SECONDS:-2}
WINDOW_TIMEOUT=${IDLE_WINDOW_TIMEOUT:-20}
TITLE="Tessoro Block"

say() { printf 'idle_cpu: %s\n' "$*"; }
fail() { say "cannot measure: $*" >&2; exit 1; }

[ $# -eq 1 ] || { echo "usage: bash bench/idle_cpu.sh BINARY" >&2; exit 2; }
BINARY=$1
[ -x "$BINARY" ] || fail "\"$BINARY\" is not an executable file"
for tool in Xvfb xdotool timeout getconf; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done

XVFB_PID=""
GAME_PID=""
DATA_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tessoro-idle-XXXXXX") || fail "cannot create a temporary data folder"

cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill -KILL "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$DATA_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- a private X server on the first free display of :81 … :89
DISPLAY_NUM=""
for n in 81 82 83 84 85 86 87 88 89; do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 720x1280x24 -nolisten tcp >"$DATA_DIR/xvfb.log" 2>&1 &
  XVFB_PID=$!
  # Up when its socket appears; gone at once when the display was taken meanwhile.
  for _ in $(seq 50); do
    [ -S "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    DISPLAY_NUM=$n
    break
  fi
  kill -TERM "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
done
[ -n "$DISPLAY_NUM" ] || fail "no free X display among :81 … :89 (or Xvfb would not start: $(tail -n 3 "$DATA_DIR/xvfb.log" 2>/dev/null))"
export DISPLAY=":$DISPLAY_NUM"

# --- the game
SDL_AUDIODRIVER=dummy "$BINARY" --data-dir "$DATA_DIR/data" --seed 1 >"$DATA_DIR/game.out" 2>&1 &
GAME_PID=$!

# Wait for the window in short steps, so that a game that dies at once is
# reported at once rather than after the whole timeout.
found=""
for _ in $(seq $(( WINDOW_TIMEOUT * 2 ))); do
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited before its window appeared: $(tail -n 5 "$DATA_DIR/game.out")"
  if timeout 0.5 xdotool search --sync --name "$TITLE" >"$DATA_DIR/window" 2>/dev/null; then
    found=1
    break
  fi
done
[ -n "$found" ] || fail "no window named \"$TITLE\" within ${WINDOW_TIMEOUT} s"
WINDOW_ID=$(head -n 1 "$DATA_DIR/window")
sleep "$SETTLE_SECONDS"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited during loading: $(tail -n 5 "$DATA_DIR/game.out")"

# utime + stime in clock ticks, all threads. The command name in field 2 may
# hold spaces, so the fields are counted after its closing parenthesis.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  # After the name: state is field 3, so utime (14) and stime (15) are the 12th and 13th here.
  set -- $stat
  echo $(( ${12} + ${13} ))
}
# Voluntary plus involuntary context switches of all threads: how often it wakes.
switches() {
  local total=0 f v
  for f in /proc/"$1"/task/*/status; do
    while read -r key v; do
      case $key in
        voluntary_ctxt_switches:|nonvoluntary_ctxt_switches:) total=$(( total + v )) ;;
      esac
    done <"$f"
  done 2>/dev/null
  echo "$total"
}
now_ns() { date +%s%N; }

HZ=$(getconf CLK_TCK)
t0=$(now_ns); c0=$(cpu_ticks "$GAME_PID") || fail "cannot read /proc/$GAME_PID/stat"; s0=$(switches "$GAME_PID")
sleep "$SAMPLE_SECONDS"
t1=$(now_ns); c1=$(cpu_ticks "$GAME_PID") || fail "the game exited while it was being sampled: $(tail -n 5 "$DATA_DIR/game.out")"; s1=$(switches "$GAME_PID")

wall_ns=$(( t1 - t0 ))
cpu_ticks_used=$(( c1 - c0 ))
# Percent of one core with two decimals, in integer arithmetic: ticks/HZ over wall seconds.
pct_x100=$(( cpu_ticks_used * 1000000000 * 10000 / HZ / wall_ns ))
wakeups_x10=$(( (s1 - s0) * 10000000000 / wall_ns ))

# --- start-up time, from the game's log
FIRST_FRAME=$(grep -ho 'first frame presented after [0-9.]* ms' "$DATA_DIR/data/tessoro.log" "$DATA_DIR/game.out" 2>/dev/null | head -n 1)

# --- close: SDL turns SIGTERM into a quit request, so the game ends as if
# its window were closed (the settings store commits); killed if it hangs.
kill -TERM "$GAME_PID" 2>/dev/null
for _ in $(seq 50); do
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$GAME_PID" 2>/dev/null; then
  say "the game did not quit within 5 s of SIGTERM; killed"
  kill -KILL "$GAME_PID" 2>/dev/null
fi
wait "$GAME_PID" 2>/dev/null
GAME_PID=""

printf 'idle_cpu: home screen idle CPU: %d.%02d %% of one core (%d ticks of 1/%d s over %d.%02d s; %d.%d context switches/s; window 0x%x on %s)\n' \
  $(( pct_x100 / 100 )) $(( pct_x100 % 100 )) "$cpu_ticks_used" "$HZ" \
  $(( wall_ns / 1000000000 )) $(( wall_ns / 10000000 % 100 )) \
  $(( wakeups_x10 / 10 )) $(( wakeups_x10 % 10 )) "$WINDOW_ID" "$DISPLAY"
if [ -n "$FIRST_FRAME" ]; then
  say "start-up: ${FIRST_FRAME}"
else
  fail "the log has no \"first frame presented after\" line ($DATA_DIR/data/tessoro.log)"
fi
exit 0

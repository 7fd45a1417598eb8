#!/bin/bash
# `make soak`: bot games in the ASan+UBSan build, run as SOAK_JOBS processes
# side by side (8 by default; the modes in turn, each with its own seed and
# data folder), then the totals. Any failed check, sanitizer report, leak or
# missing reply fails it.
set -euo pipefail
binary=${1:?usage: soak.sh TESSORO_BINARY [GAMES]}
games=${2:-10000}
runs=${SOAK_JOBS:-8}
# fsync on a RAM disk costs nothing; the game saves at every coin change.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT

modes=(Normal Invisible Time)
pids=()
start=$(date +%s.%N)
for (( i = 0; i < runs; i++ )); do
  n=$(( games / runs + (i < games % runs ? 1 : 0) ))
  [ "$n" -gt 0 ] || continue
  mode=${modes[$(( i % 3 ))]}
  seed=$(( 1000 + i ))
  mkdir -p "$work/$i"
  # The game's log goes to its data folder; standard error keeps only what
  # the sanitizers say.
  echo "bot $n $mode $seed" |
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$binary" --headless --seed "$seed" --data-dir "$work/$i/data" >"$work/$i/reply" 2>"$work/$i/stderr" &
  pids[$i]=$!
  echo "$mode" >"$work/$i/mode"
done

failed=0
declare -A total=([games]=0 [actions]=0 [payments]=0 [charges]=0 [purchases]=0)
field() { grep -o "\"$1\":[0-9.]*" <<<"$2" | cut -d: -f2; }
for i in "${!pids[@]}"; do
  mode=$(cat "$work/$i/mode")
  if ! wait "${pids[$i]}"; then
    echo "soak: the $mode run $i exited with an error:" >&2
    grep -v '^[0-9:.]* [DIW] ' "$work/$i/stderr" | tail -40 >&2 || true
    failed=1
  fi
  reply=$(tail -n 1 "$work/$i/reply")
  if ! grep -q '^{"ok":true' <<<"$reply"; then
    echo "soak: $mode run $i: ${reply:-no reply from the bot}" >&2
    failed=1
    continue
  fi
  line="soak: $mode run $i:"
  for k in games actions payments charges purchases; do
    v=$(field "$k" "$reply")
    total[$k]=$(( total[$k] + v ))
    line+=" $k $v,"
  done
  echo "$line $(field seconds "$reply") s"
done
rate=$(awk -v s="$start" -v e="$(date +%s.%N)" -v g="${total[games]}" 'BEGIN { printf "%.1f", g / (e - s) }')
echo "soak: games ${total[games]}, actions ${total[actions]}, payments ${total[payments]}, charges ${total[charges]}, purchases ${total[purchases]}, $rate games per second"
[ "$failed" = 0 ] && [ "${total[games]}" = "$games" ]

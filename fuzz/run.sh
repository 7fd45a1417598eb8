#!/usr/bin/env bash
# Runs every fuzz target of BUILD (default build-fuzz) for FUZZ_SECONDS
# (default 45) each, over its seed corpus in fuzz/corpus/<target>, with the
# words of fuzz/dict/<target>.dict (else fuzz/dict/json.dict). New
# inputs are kept in BUILD/fuzz-corpus, crashes in BUILD/fuzz-crashes.
# Prints per target the runs and what was found; fails when any target
# crashed, hung or leaked. FUZZ_TARGETS="a b" runs only those.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build-fuzz}"
seconds="${FUZZ_SECONDS:-45}"
targets="${FUZZ_TARGETS:-settings_file leaderboard_file rating_file locale_files sprite_manifest scene_file service_settings console_lines}"

# The targets write their input to a file: on a RAM disk when there is one.
# Each run gets a scratch folder of its own, removed at the end.
scratch="$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/tessoro-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

failed=0
for t in $targets; do
  bin="$build/fuzz/fuzz_$t"
  if [ ! -x "$bin" ]; then echo "$t: no binary at $bin"; failed=1; continue; fi
  work="$build/fuzz-corpus/$t" crashes="$build/fuzz-crashes/$t" log="$build/fuzz-logs/$t.log"
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  dict="$here/dict/$t.dict"
  [ -f "$dict" ] || dict="$here/dict/json.dict"
  # The game's own log lines go to stderr; libFuzzer keeps its reports on a
  # copy of stderr of its own, so closing it silences only the game.
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 \
    -close_fd_mask=2 -print_final_stats=1 -dict="$dict" -artifact_prefix="$crashes/" \
    "$work" "$here/corpus/$t" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  if [ $rc -eq 0 ]; then
    printf '%-18s %10s runs in %ss, nothing found\n' "$t" "${runs:-?}" "$seconds"
  else
    failed=1
    what=$(grep -m1 -oE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): [a-z -]+|runtime error: .*|SUMMARY: .*' "$log" | head -1)
    printf '%-18s %10s runs, FOUND: %s\n' "$t" "${runs:-?}" "${what:-exit status $rc}"
    for f in $(ls -t "$crashes" | head -3); do echo "    input: $crashes/$f"; done
    echo "    report: $log"
  fi
done
exit $failed

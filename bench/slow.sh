#!/usr/bin/env bash
# The size walk on high-latency storage: a generated developer folder seen
# through bench_slowfs, a passthrough file system that answers every look-up
# and listing a millisecond late (as a network file system would), mounted
# afresh for every timed run so that nothing is cached. Compares
# brushwick-report --json with limitwalk (the classic walk with nothing else
# in it) with 2 and 16 threads; medians of several runs taken round-robin,
# and the report's time as a ratio to limitwalk -j 16 per round.
#
#   sudo bench/slow.sh [RUNS]            (default 3)
#   BUILD_DIR=build-x BENCH_DATA=/var/tmp/x SLOW_FILES=25000 bench/slow.sh
#   COMPARE_BUILD=/other/build bench/slow.sh   (adds that build's report)
#   LIMITWALK=/path/to/limitwalk               (else built from
#                                               ../shared/bench/limitwalk.c)
#
# Needs /dev/fuse, fusermount3 and libfuse3 (bench_slowfs is built only where
# it is installed); skips otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-3}"
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "bench/slow.sh: RUNS must be a positive whole number, not '$runs'" >&2
  exit 2
fi
build="${BUILD_DIR:-build}"
data="${BENCH_DATA:-/var/tmp/brushwick-slow}"
files="${SLOW_FILES:-25000}"
compare="${COMPARE_BUILD:-}"
report="$build/brushwick-report"
slowfs="$build/bench/bench_slowfs"
limitwalk="${LIMITWALK:-$build/limitwalk}"

if [ ! -x "$report" ] || [ ! -x "$slowfs" ]; then
  [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j2 --target brushwick-report bench_slowfs || true
fi
if [ ! -x "$slowfs" ] || [ ! -e /dev/fuse ] || ! command -v fusermount3 > /dev/null; then
  echo "bench/slow.sh: needs libfuse3 (bench_slowfs), /dev/fuse and fusermount3; skipped"
  exit 0
fi
if [ ! -x "$limitwalk" ]; then
  if [ ! -f ../shared/bench/limitwalk.c ]; then
    echo "bench/slow.sh: set LIMITWALK to a built limitwalk" >&2
    exit 2
  fi
  gcc -O2 -Wall -pthread -o "$limitwalk" ../shared/bench/limitwalk.c
fi

mkdir -p "$data"
source="$data/source"
mnt="$data/mnt"
stamp="$data/slow.stamp"
results="$data/slow-results.tsv"
mkdir -p "$mnt"
if mountpoint -q "$mnt"; then
  echo "bench/slow.sh: $mnt is still mounted; fusermount3 -u it first" >&2
  exit 1
fi
if [ ! -d "$source" ] || [ "$(cat "$stamp" 2> /dev/null)" != "$files" ]; then
  echo "== making the tree: $files files (once; kept in $data)"
  rm -rf "$source" "$stamp"
  python3 bench/make_developer_folder.py "$source/Developer" "$files"
  echo "$files" > "$stamp"
fi

cleanup() {
  if mountpoint -q "$mnt"; then
    fusermount3 -u "$mnt" 2> /dev/null || umount -l "$mnt" || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

slow_mount() {
  "$slowfs" "$source" "$mnt"
  for _ in $(seq 100); do
    mountpoint -q "$mnt" && return 0
    sleep 0.05
  done
  echo "bench/slow.sh: bench_slowfs did not mount $mnt" >&2
  exit 1
}
slow_umount() { fusermount3 -u "$mnt"; }

dev="$mnt/Developer"
names=("limitwalk -j 2" "limitwalk -j 16" report)
[ -n "$compare" ] && names+=("report (compare)")
set_argv() {
  case "$1" in
    "limitwalk -j 2") argv=("$limitwalk" -j 2 "$dev") ;;
    "limitwalk -j 16") argv=("$limitwalk" -j 16 "$dev") ;;
    report) argv=("$report" --json "$dev") ;;
    "report (compare)") argv=("$compare/brushwick-report" --json "$dev") ;;
  esac
}

echo "== sanity: the report through the slow file system equals the report of the source"
slow_mount
"$report" --json "$dev" | python3 -c 'import json, sys; print(json.load(sys.stdin)["totalSize"])' > "$data/slow.total"
slow_umount
direct="$("$report" --json "$source/Developer" | python3 -c 'import json, sys; print(json.load(sys.stdin)["totalSize"])')"
if [ "$(cat "$data/slow.total")" != "$direct" ]; then
  echo "bench/slow.sh: the report says $(cat "$data/slow.total") bytes through the slow file system, $direct directly" >&2
  exit 1
fi
echo "total $direct bytes both ways"

elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
: > "$results"
for ((round = 1; round <= runs; round++)); do
  for name in "${names[@]}"; do
    set_argv "$name"
    slow_mount
    t0="$(date +%s.%N)"
    if ! "${argv[@]}" > /dev/null 2> "$data/slow.err"; then
      echo "bench/slow.sh: '$name' failed (round $round):" >&2
      cat "$data/slow.err" >&2
      exit 1
    fi
    t1="$(date +%s.%N)"
    slow_umount
    printf '%s\t%d\t%s\n' "$name" "$round" "$(elapsed "$t0" "$t1")" >> "$results"
  done
done

echo "== wall time, a millisecond per look-up and listing, fresh mount per run, $runs runs round-robin"
python3 - "$results" <<'PY'
import statistics, sys
rows, rounds = {}, {}
for line in open(sys.argv[1]):
    name, round_, wall = line.rstrip("\n").split("\t")
    rows.setdefault(name, []).append(float(wall))
    rounds.setdefault(round_, {})[name] = float(wall)
yardstick = "limitwalk -j 16"
print("%-20s %9s  %-17s  %s" % ("command", "median s", "min-max s", "per round / limitwalk -j 16 (median, min-max)"))
for name, walls in rows.items():
    ratios = [r[name] / r[yardstick] for r in rounds.values()]
    print("%-20s %9.3f  %-17s  %.2f  %.2f-%.2f" % (
        name, statistics.median(walls), "%.3f-%.3f" % (min(walls), max(walls)),
        statistics.median(ratios), min(ratios), max(ratios)))
PY
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), kernel $(uname -r), $files files"

#!/usr/bin/env bash
# The size walk on a cold disk: a generated developer folder on an ext4 image
# attached as a loop device with direct I/O (so the host's page cache does not
# keep the image), mounted afresh for every timed run, so each command starts
# with no cached inodes, folders or blocks. Compares du, gdu and ncdu (when
# installed), bench_foldersize serial, parallel, and parallel with no more
# walking threads than cores, and brushwick-report --json; medians of several
# runs taken round-robin so drift spreads evenly.
#
#   sudo bench/cold.sh [RUNS]           (default 3; use at least 3)
#   BUILD_DIR=build-x BENCH_DATA=/var/tmp/x COLD_FILES=270000 bench/cold.sh
#   COMPARE_BUILD=/other/build bench/cold.sh   (adds that build's report and
#                                               parallel walk, for before/after)
#   ONLY_WALKS=1 bench/cold.sh                  (only the reports and limitwalk)
#
# limitwalk (the classic walk with nothing else in it) runs beside them with 2
# and 16 threads when LIMITWALK names it or ../shared/bench/limitwalk.c is
# there to build; the report is then also given as a ratio to its 16 threads,
# per round, with the median and spread of those ratios.
#
# Needs root for losetup and mount; skips otherwise. The image (6 GiB, sparse)
# is made once under BENCH_DATA (default /var/tmp/brushwick-cold) and kept;
# it is made again when missing or when COLD_FILES changes.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "bench/cold.sh: needs root for losetup and mount; skipped"
  exit 0
fi
missing=()
for tool in losetup mkfs.ext4 mount umount mountpoint; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "bench/cold.sh: needs ${missing[*]} for the loop-mounted image; skipped"
  exit 0
fi

runs="${1:-3}"
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "bench/cold.sh: RUNS must be a positive whole number, not '$runs'" >&2
  exit 2
fi
[ "$runs" -ge 3 ] || echo "note: $runs runs; medians of fewer than 3 cold runs say little"
build="${BUILD_DIR:-build}"
data="${BENCH_DATA:-/var/tmp/brushwick-cold}"
mkdir -p "$data"
data="$(realpath "$data")"  # losetup -j matches the image by its full path
files="${COLD_FILES:-270000}"
compare="${COMPARE_BUILD:-}"
limitwalk="${LIMITWALK:-$build/limitwalk}"
if [ ! -x "$limitwalk" ] && [ -f ../shared/bench/limitwalk.c ]; then
  gcc -O2 -Wall -pthread -o "$limitwalk" ../shared/bench/limitwalk.c
fi
report="$build/brushwick-report"
measure="$build/bench/bench_foldersize"
img="$data/cold.img"
stamp="$data/cold.stamp"
mnt="$data/mnt"
dev="$mnt/Developer"
results="$data/cold-results.tsv"

if [ ! -x "$report" ] || [ ! -x "$measure" ]; then
  [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j2 --target brushwick-report bench_foldersize
fi
if [ -n "$compare" ] && { [ ! -x "$compare/brushwick-report" ] || [ ! -x "$compare/bench/bench_foldersize" ]; }; then
  echo "bench/cold.sh: COMPARE_BUILD=$compare lacks brushwick-report or bench/bench_foldersize" >&2
  exit 2
fi
mkdir -p "$mnt"

# A loop device or mount of the image left by an interrupted run would share
# caches with ours (and a second rw mount of one ext4 corrupts it): stop.
if mountpoint -q "$mnt" || { [ -f "$img" ] && [ -n "$(losetup -n -O NAME -j "$img")" ]; }; then
  echo "bench/cold.sh: $img is still attached or mounted on $mnt; umount and losetup -d it first" >&2
  exit 1
fi

# Every loop device on the image is ours (checked above), so cleaning up
# detaches them all, also one attached just before a Ctrl-C.
cleanup() {
  if mountpoint -q "$mnt"; then
    umount "$mnt" 2> /dev/null || umount -l "$mnt" || true
  fi
  if [ -f "$img" ]; then
    local loop
    for loop in $(losetup -n -O NAME -j "$img"); do
      losetup -d "$loop" || true
    done
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

loop=""
attach() {
  loop="$(losetup -f --show --direct-io=on "$img")"
}
detach() {
  losetup -d "$loop"
  loop=""
}
cold_mount() {
  attach
  mount -o ro,noatime "$loop" "$mnt"
}
cold_umount() {
  umount "$mnt"
  detach
}

if [ ! -f "$img" ] || [ ! -f "$stamp" ] || [ "$(sed -n 's/^requested //p' "$stamp")" != "$files" ]; then
  echo "== making the image: ext4, $files files (once; kept in $data)"
  rm -f "$stamp" "$img"
  start="$(date +%s.%N)"
  truncate -s 6G "$img"
  mkfs.ext4 -q -F -N 1500000 "$img"
  attach
  mount "$loop" "$mnt"
  made="$(python3 bench/make_developer_folder.py "$dev" "$files" | sed -n 's/.*: \([0-9]*\) files$/\1/p')"
  cold_umount
  # The stamp is written last: an image whose making was cut short is made again.
  printf 'requested %s\nmade %s\n' "$files" "$made" > "$stamp"
  echo "made $made files in $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
fi
made="$(sed -n 's/^made //p' "$stamp")"

# The argument vector of one named command, in `argv`.
names=(du)
if [ -z "${ONLY_WALKS:-}" ]; then
  command -v gdu > /dev/null && names+=(gdu)
  command -v ncdu > /dev/null && names+=(ncdu)
  names+=(serial parallel "parallel, cores only")
  [ -n "$compare" ] && names+=("parallel (compare)")
fi
[ -x "$limitwalk" ] && names+=("limitwalk -j 2" "limitwalk -j 16")
names+=(report)
[ -n "$compare" ] && names+=("report (compare)")
set_argv() {
  case "$1" in
    du) argv=(du -sb --count-links -- "$dev") ;;
    gdu) argv=(gdu -n -p "$dev") ;;
    ncdu) argv=(ncdu -0 -o /dev/null "$dev") ;;
    serial) argv=("$measure" --mode serial "$dev") ;;
    parallel) argv=("$measure" --mode parallel "$dev") ;;
    # As many walking threads as cores, never more: what the walk's growth
    # while it waits for the disk gains.
    "parallel, cores only") argv=("$measure" --mode parallel --threads "$(nproc):$(nproc)" "$dev") ;;
    "parallel (compare)") argv=("$compare/bench/bench_foldersize" --mode parallel "$dev") ;;
    "limitwalk -j 2") argv=("$limitwalk" -j 2 "$dev") ;;
    "limitwalk -j 16") argv=("$limitwalk" -j 16 "$dev") ;;
    report) argv=("$report" --json "$dev") ;;
    "report (compare)") argv=("$compare/brushwick-report" --json "$dev") ;;
  esac
}

elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

echo "== sanity, on one fresh mount"
cold_mount
dio="$(cat "/sys/block/${loop#/dev/}/loop/dio" 2> /dev/null || echo '?')"
[ "$dio" = 1 ] || echo "warning: $loop does not use direct I/O (dio=$dio): the host's page cache may keep the image warm"
t0="$(date +%s.%N)"; du -sb --count-links -- "$dev" > /dev/null; t1="$(date +%s.%N)"
du -sb --count-links -- "$dev" > /dev/null; t2="$(date +%s.%N)"
echo "du on the fresh mount $(elapsed "$t0" "$t1") s, again on the same mount $(elapsed "$t1" "$t2") s (warm)"
if ! "$report" --json "$dev" > "$data/cold-report.json"; then
  echo "bench/cold.sh: brushwick-report --json failed on $dev" >&2
  exit 1
fi
report_total="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["totalSize"])' "$data/cold-report.json")"
summary="$("$measure" --mode parallel "$dev" 2>&1 > /dev/null)" || {
  echo "bench/cold.sh: bench_foldersize failed: $summary" >&2
  exit 1
}
walk_total="$(sed -n 's/.* \([0-9]*\) bytes, .*/\1/p' <<< "$summary")"
walk_entries="$(sed -n 's/.* bytes, \([0-9]*\) entries.*/\1/p' <<< "$summary")"
cold_umount
# The report's items all lie inside the tree the walk measures, and the walk
# sees at least every generated file.
if ! [ "${report_total:-0}" -gt 0 ] || ! [ "${walk_total:-0}" -gt 0 ] ||
   [ "$report_total" -gt "$walk_total" ] || [ "${walk_entries:-0}" -lt "$made" ]; then
  echo "bench/cold.sh: implausible sizes: report total '$report_total' bytes," \
    "walk '$walk_total' bytes over '$walk_entries' entries, $made files generated" >&2
  exit 1
fi
echo "report total $report_total bytes; walk $walk_total bytes over $walk_entries entries"

timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%U %S' -o "$data/cold.cpu")
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
: > "$results"
for ((round = 1; round <= runs; round++)); do
  for name in "${names[@]}"; do
    set_argv "$name"
    cold_mount
    t0="$(date +%s.%N)"
    if ! "${timer[@]}" "${argv[@]}" > /dev/null 2> "$data/cold.err"; then
      echo "bench/cold.sh: '$name' failed (round $round):" >&2
      cat "$data/cold.err" >&2
      exit 1
    fi
    t1="$(date +%s.%N)"
    cold_umount
    cpu=nan
    if [ "${#timer[@]}" -gt 0 ]; then
      cpu="$(tail -1 "$data/cold.cpu" | awk '{ printf "%.2f", $1 + $2 }')"
    fi
    printf '%s\t%d\t%s\t%s\n' "$name" "$round" "$(elapsed "$t0" "$t1")" "$cpu" >> "$results"
  done
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

echo "== wall time, cold cache (fresh mount per run), medians of $runs runs taken round-robin"
python3 - "$results" <<'PY'
import math, statistics, sys
rows = {}
rounds = {}
for line in open(sys.argv[1]):
    name, round_, wall, cpu = line.rstrip("\n").split("\t")
    rows.setdefault(name, []).append((float(wall), float(cpu)))
    rounds.setdefault(round_, {})[name] = float(wall)
du = statistics.median(w for w, _ in rows["du"])
print("%-20s %9s  %-17s %7s  %8s" % ("command", "median s", "min-max s", "vs du", "cpu s"))
for name, r in rows.items():
    walls = [w for w, _ in r]
    cpu = statistics.median(c for _, c in r)
    med = statistics.median(walls)
    print("%-20s %9.3f  %-17s %6.2fx  %8s" % (
        name, med, "%.3f-%.3f" % (min(walls), max(walls)), med / du,
        "-" if math.isnan(cpu) else "%.2f" % cpu))
yardstick = "limitwalk -j 16"
if yardstick in rows:
    print("== per round, against %s (median, min-max of the rounds' ratios)" % yardstick)
    for name in rows:
        if name == yardstick:
            continue
        ratios = [r[name] / r[yardstick] for r in rounds.values() if name in r and yardstick in r]
        print("%-20s %6.2f  %.2f-%.2f" % (name, statistics.median(ratios), min(ratios), max(ratios)))
PY
echo "$(nproc) cores, load before $load_before, after $load_after, kernel $(uname -r)," \
  "$made files (ext4 on a loop device, dio=$dio); rows in $results"

#!/usr/bin/env bash
# The size walk against du on generated trees, warm cache, medians of several
# runs: FileHelper's folderSize over every top folder (bench_foldersize), one
# thread and parallel, against du -sb --count-links (apparent sizes, hard
# links counted each time) over the same folders. Then peak memory on a
# 10,000-file and a 1,000,000-file tree, and the 10,000-level chain.
#
#   bench/filehelper.sh [RUNS]          (default 5)
#   BUILD_DIR=build-x BENCH_DATA=/tmp/x bench/filehelper.sh
#
# The trees are built once under BENCH_DATA (default /tmp/brushwick-walk)
# and kept for later runs; remove that folder to rebuild them.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
build="${BUILD_DIR:-build}"
data="${BENCH_DATA:-/tmp/brushwick-walk}"
gentree="$build/bench/bench_gentree"
measure="$build/bench/bench_foldersize"

if [ ! -x "$gentree" ] || [ ! -x "$measure" ]; then
  [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j2 --target bench_gentree bench_foldersize
fi
mkdir -p "$data"
[ -d "$data/small" ] || "$gentree" --files 10000 "$data/small"
[ -d "$data/big" ] || "$gentree" --files 1000000 "$data/big"
[ -d "$data/deep" ] || "$gentree" --depth 10000 "$data/deep"

# The top folders of a tree, NUL-separated, in name order.
tops() { find "$1" -mindepth 1 -maxdepth 1 -type d -print0 | sort -z; }

echo "== sizes agree with du (du's figure for a folder minus the folder's own st_size)"
for tree in small big deep; do
  "$measure" --mode serial --print "$data/$tree" 2>/dev/null | sort -k2 > "$data/$tree.serial"
  "$measure" --mode parallel --print "$data/$tree" 2>/dev/null | sort -k2 > "$data/$tree.parallel"
  tops "$data/$tree" | xargs -0 du -sb --count-links -- > "$data/$tree.du"
  tops "$data/$tree" | xargs -0 stat -c '%s	%n' -- > "$data/$tree.own"
  awk -F'\t' 'NR == FNR { own[$2] = $1; next } { printf "%.0f\t%s\n", $1 - own[$2], $2 }' \
    "$data/$tree.own" "$data/$tree.du" | sort -k2 > "$data/$tree.expected"
  if cmp -s "$data/$tree.serial" "$data/$tree.expected" && cmp -s "$data/$tree.parallel" "$data/$tree.expected"; then
    echo "$tree: $(wc -l < "$data/$tree.expected") top folders, serial and parallel equal du's sizes"
  else
    echo "$tree: MISMATCH (see $data/$tree.{serial,parallel,expected})"
    exit 1
  fi
done

echo "== wall time, warm cache, medians of $runs runs, $(nproc) cores (load before: $(cut -d' ' -f1-3 /proc/loadavg))"
timing() {
  local tree="$1" name="$2"
  local dirs
  dirs="$(tops "$data/$tree" | xargs -0 printf "'%s' ")"
  hyperfine --warmup 2 --runs "$runs" --style none --export-json "$data/$name.json" \
    -n du "du -sb --count-links -- $dirs > /dev/null" \
    -n serial "'$measure' --mode serial '$data/$tree' 2> /dev/null" \
    -n parallel "'$measure' --mode parallel '$data/$tree' 2> /dev/null" > /dev/null
  python3 - "$data/$name.json" "$tree" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
du, s, p = (r[k]["median"] for k in ("du", "serial", "parallel"))
print("%-5s wall: du %7.3f s   serial %7.3f s (%.2fx du)   parallel %7.3f s (%.2fx du)"
      % (sys.argv[2], du, s, s / du, p, p / du))
# CPU time (user + system, means) does not depend on what else the machine runs.
du, s, p = (r[k]["user"] + r[k]["system"] for k in ("du", "serial", "parallel"))
print("%-5s cpu:  du %7.3f s   serial %7.3f s (%.2fx du)   parallel %7.3f s (%.2fx du)"
      % (sys.argv[2], du, s, s / du, p, p / du))
PY
}
timing big walk-big
timing deep walk-deep
echo "(load after: $(cut -d' ' -f1-3 /proc/loadavg))"

echo "== system calls per entry (strace -f -c, one run each)"
entries="$("$measure" --mode serial "$data/big" 2>&1 >/dev/null | sed -n 's/.* bytes, \([0-9]*\) entries.*/\1/p')"
mapfile -d '' -t bigtops < <(tops "$data/big")
syscalls() {
  strace -f -c -o "$data/strace.txt" "$@" > /dev/null 2>&1
  awk -v n="$entries" '$NF == "total" { printf "%.2f", $(NF - 2) / n }' "$data/strace.txt"
}
echo "big, $entries entries: du $(syscalls du -sb --count-links -- "${bigtops[@]}")," \
  "serial $(syscalls "$measure" --mode serial "$data/big")," \
  "parallel $(syscalls "$measure" --mode parallel "$data/big")"

echo "== peak memory (max RSS)"
for tree in small big deep; do
  mapfile -d '' -t dirs < <(tops "$data/$tree")
  for mode in serial parallel; do
    /usr/bin/time -f "%M KiB  $mode	$tree" "$measure" --mode "$mode" "$data/$tree" 2>&1 >/dev/null | tail -1
  done
  /usr/bin/time -f "%M KiB  du	$tree" du -sb --count-links -- "${dirs[@]}" 2>&1 >/dev/null | tail -1
done

#!/usr/bin/env bash
# End-to-end benchmark: brushwick-report --json against du over the six
# category folders, on a generated developer folder of about a million files,
# warm cache, medians of several runs; then peak memory against a
# 20,000-file folder; beside them the bare size walk of the folders that hold
# the report's items. Usage: bench/report.sh [RUNS]
# COMPARE_BUILD=/other/build adds that build's report (before/after figures).
# limitwalk -j 2 (the classic walk with nothing else in it) over the same
# folders runs beside them when LIMITWALK names it or
# ../shared/bench/limitwalk.c is there to build.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
report="${BUILD_DIR:-build}/brushwick-report"
data="${BENCH_DATA:-/tmp/brushwick-bench}"
big="$data/developer-1m"
small="$data/developer-20k"

[ -x "$report" ] || script/build
[ -d "$big" ] || python3 bench/make_developer_folder.py "$big" 1000000
[ -d "$small" ] || python3 bench/make_developer_folder.py "$small" 20000

categories() {
  for c in "Xcode" "CoreSimulator/Devices" "Xcode/UserData/Previews/Simulator Devices" \
           "Xcode/DerivedData" "Xcode/Archives" "CoreSimulator/Caches/dyld"; do
    printf '%s\0' "$1/$c"
  done
}

echo "== sizes agree with du (each found item: du -sb --count-links minus the item's own size)"
"$report" --json "$big" > "$data/report.json"
python3 - "$data/report.json" <<'PY'
import json, os, subprocess, sys
report = json.load(open(sys.argv[1], encoding="utf-8", errors="surrogateescape"))
items = [i for c in report["categories"] for i in c["items"]]
paths = [i["path"] for i in items]
out = subprocess.run(["du", "-sb", "--count-links", "--"] + paths, capture_output=True, check=True).stdout
du = {}
for line in out.decode("utf-8", "surrogateescape").splitlines():
    size, path = line.split("\t", 1)
    du[path] = int(size)
bad = 0
for i in items:
    st = os.lstat(i["path"])
    expected = du[i["path"]] - (st.st_size if os.path.isdir(i["path"]) and not os.path.islink(i["path"]) else 0)
    if expected != i["totalSize"]:
        bad += 1
        print("MISMATCH", i["path"], i["totalSize"], expected)
print("%d items, %d mismatches, total %d bytes" % (len(items), bad, report["totalSize"]))
sys.exit(1 if bad else 0)
PY

# The folders that hold the report's items: the bare size walk of their top
# folders (bench_foldersize) is the same work without the rest of the report.
walk="$(dirname "$report")/bench/bench_foldersize"
[ -x "$walk" ] || cmake --build "$(dirname "$report")" -j2 --target bench_foldersize
holders="$(python3 - "$data/report.json" <<'PY'
import json, os, shlex, sys
report = json.load(open(sys.argv[1], encoding="utf-8", errors="surrogateescape"))
parents = sorted({os.path.dirname(i["path"]) for c in report["categories"] for i in c["items"]})
print(" ".join(shlex.quote(p) for p in parents))
PY
)"
compare=()
if [ -n "${COMPARE_BUILD:-}" ]; then
  compare=(-n "report (compare)" "'$COMPARE_BUILD/brushwick-report' --json '$big' > /dev/null")
fi
limitwalk="${LIMITWALK:-$(dirname "$report")/limitwalk}"
if [ ! -x "$limitwalk" ] && [ -f ../shared/bench/limitwalk.c ]; then
  gcc -O2 -Wall -pthread -o "$limitwalk" ../shared/bench/limitwalk.c
fi
if [ -x "$limitwalk" ]; then
  compare+=(-n "limitwalk -j 2" "'$limitwalk' -j 2 $holders > /dev/null")
fi

echo "== wall time, warm cache, $runs runs, $(nproc) cores (load: $(cut -d' ' -f1-3 /proc/loadavg))"
categories "$big" | xargs -0 du -sb --count-links > /dev/null  # warm the cache
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$data/hyperfine.json" \
  -n report "'$report' --json '$big' > /dev/null" \
  -n walk "'$walk' --mode parallel $holders 2> /dev/null" \
  "${compare[@]}" \
  -n du "$(categories "$big" | xargs -0 printf "'%s' " | sed 's/^/du -sb --count-links /') > /dev/null"
python3 - "$data/hyperfine.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
du = r["du"]["median"]
for name, x in r.items():
    cpu = x["user"] + x["system"]
    print("%-17s median %7.3f s (%.2fx du)   cpu %7.3f s" % (name, x["median"], x["median"] / du, cpu))
print("report / bare walk of the same folders: %.2f" % (r["report"]["median"] / r["walk"]["median"]))
for other in ("limitwalk -j 2", "report (compare)"):
    if other in r:
        print("report / %s: %.2f" % (other, r["report"]["median"] / r[other]["median"]))
PY

# hyperfine runs each command's rounds one after the other, so a drift of
# the machine lands on one command; here the rounds go round-robin and each
# ratio is taken within its round.
echo "== wall time, warm cache, $runs rounds round-robin; ratios within each round (median, min-max)"
python3 - "$runs" "$data/report.json" "$report" "$big" "${COMPARE_BUILD:-}" "$limitwalk" <<'PY'
import json, os, statistics, subprocess, sys, time
runs, report_json, report, big, compare, limitwalk = sys.argv[1:7]
items = json.load(open(report_json, encoding="utf-8", errors="surrogateescape"))
holders = sorted({os.path.dirname(i["path"]) for c in items["categories"] for i in c["items"]})
commands = {"report": [report, "--json", big]}
if compare:
    commands["report (compare)"] = [os.path.join(compare, "brushwick-report"), "--json", big]
if os.access(limitwalk, os.X_OK):
    commands["limitwalk -j 2"] = [limitwalk, "-j", "2"] + holders
times = {name: [] for name in commands}
for _ in range(int(runs)):
    for name, argv in commands.items():
        start = time.monotonic()
        subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
        times[name].append(time.monotonic() - start)
for name, walls in times.items():
    line = "%-17s median %7.3f s (%.3f-%.3f)" % (name, statistics.median(walls), min(walls), max(walls))
    for other in ("limitwalk -j 2", "report (compare)"):
        if other in times and other != name:
            ratios = [a / b for a, b in zip(walls, times[other])]
            line += "   / %s %.3f (%.2f-%.2f)" % (other, statistics.median(ratios), min(ratios), max(ratios))
    print(line)
PY

echo "== peak memory (max RSS)"
for tree in "$small" "$big"; do
  /usr/bin/time -f "%M KiB  $tree" "$report" --json "$tree" > /dev/null
  if [ -n "${COMPARE_BUILD:-}" ]; then
    /usr/bin/time -f "%M KiB  $tree (compare)" "$COMPARE_BUILD/brushwick-report" --json "$tree" > /dev/null
  fi
done

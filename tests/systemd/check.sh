#!/usr/bin/env bash
# The scheduled clean-up under a real systemd user manager, end to end.
#
# As root, in private mount, PID and network namespaces: a journald of its
# own, a user made for the test (in copies of /etc/passwd and /etc/group
# seen only in here), its runtime folder, and its user manager in a cgroup
# delegated to it, laid out as logind lays out a login's. The build is
# installed into the user's ~/.local, and then, as the README says:
#
# - the timer is turned on, and listed;
# - one run now with the shipped rules moves exactly the items they select
#   on a fixture developer folder to the user's Trash, and leaves the rest;
# - journalctl --user -u brushwick-clean shows each rule line's summary, and
#   every line the program wrote carries the unit (none lost to a process
#   journald could no longer look up); the service's hardening is accepted;
# - a rules file of the user's own: a rule that picks nothing says so, a
#   wrong rule is logged at warning with its line number;
# - the timer, its last run a week ago, makes up for the missed one;
# - off, on again, off: the timer follows, no unit fails, the manager's
#   state stays as it was (running, unless the machine's own units fail).
#
# Nothing is left behind: no process, cgroup, mount or user, even on failure
# (checked at the end). Every wait is for a state, with a deadline. Exits 77
# (skipped) when a piece is missing. The journal lines of the run are printed.
#
#   tests/systemd/check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

SKIP=77
self=$(readlink -f "$0")

say() { printf 'systemd check: %s\n' "$*"; }
skip() {
  say "SKIP: $*"
  exit "$SKIP"
}
fail() {
  say "FAIL: $*" >&2
  # Inside, what the journal holds by then.
  if [ -n "${journal_up-}" ]; then
    say "the journal:" >&2
    journalctl --no-pager -o short-iso -n 60 >&2 || true
  fi
  exit 1
}

# wait_for SECONDS WHAT COMMAND...: polls until COMMAND succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no $what after ${seconds}s"
    sleep 0.05
  done
}

# ---------------------------------------------------------------------------
# Inside the namespaces: PID 1 of the new PID namespace, as root.
inside() {
  local build=$1 source=$2 group=$3 uid=$4 work=$5
  local cg=/sys/fs/cgroup name=brushwick-check
  local home=$work/home runtime=/run/user/$uid
  local manager=$cg/$group/user.slice/user-$uid.slice/user@$uid.service

  # The host's cgroup2 hierarchy over its v1 mounts or its own, seen only
  # here; no options, which would be the host's mount's too. This process
  # goes where the init system's own would, so that journald takes the rest
  # of the paths as a system's.
  mount -t cgroup2 cgroup2 "$cg"
  echo 0 >"$cg/$group/init.scope/cgroup.procs"
  # systemd counts as booted with a system folder here; it wants room there.
  mount -t tmpfs -o size=64m,mode=0755 tmpfs /run/systemd
  mkdir -p /run/systemd/system /run/systemd/journal /run/systemd/journald.conf.d
  mount -t tmpfs -o mode=0755 tmpfs /run/log
  mount -t tmpfs -o mode=2755 tmpfs /var/log/journal
  mount -t tmpfs -o size=64m,mode=0755 tmpfs /run/user
  mount -t tmpfs -o mode=0755 tmpfs "$work"
  mkdir -m 0700 "$runtime" "$home"
  chown "$uid:$uid" "$runtime" "$home"
  cp /etc/passwd /etc/group "$work/"
  echo "$name:x:$uid:$uid:Brushwick check:$home:/bin/sh" >>"$work/passwd"
  echo "$name:x:$uid:" >>"$work/group"
  mount --bind "$work/passwd" /etc/passwd
  mount --bind "$work/group" /etc/group

  # A journal kept in files (the flushed mark), one per user as on a
  # desktop, so that journalctl --user reads the user's own; nothing read
  # from or sent to the kernel's log.
  cat >/run/systemd/journald.conf.d/check.conf <<'EOF'
[Journal]
Storage=persistent
SplitMode=uid
ReadKMsg=no
ForwardToSyslog=no
ForwardToKMsg=no
ForwardToConsole=no
ForwardToWall=no
EOF
  touch /run/systemd/journal/flushed
  local journald
  for journald in /lib/systemd/systemd-journald /usr/lib/systemd/systemd-journald; do
    [ -x "$journald" ] && break
  done
  (
    echo 0 >"$cg/$group/system.slice/systemd-journald.service/cgroup.procs"
    exec "$journald"
  ) &
  wait_for 10 "journald socket" test -S /run/systemd/journal/stdout
  journal_up=1

  as_user() {
    setpriv --reuid="$uid" --regid="$uid" --clear-groups \
      env -i HOME="$home" USER="$name" LOGNAME="$name" LANG=C.UTF-8 \
      XDG_RUNTIME_DIR="$runtime" PATH="$home/.local/bin:/usr/local/bin:/usr/bin:/bin" "$@"
  }

  local systemd
  for systemd in /lib/systemd/systemd /usr/lib/systemd/systemd; do
    [ -x "$systemd" ] && break
  done
  (
    echo 0 >"$manager/cgroup.procs"
    exec setpriv --reuid="$uid" --regid="$uid" --clear-groups \
      env -i HOME="$home" USER="$name" LOGNAME="$name" LANG=C.UTF-8 XDG_RUNTIME_DIR="$runtime" \
      PATH=/usr/local/bin:/usr/bin:/bin SYSTEMD_LOG_TARGET=journal-or-kmsg "$systemd" --user
  ) &
  local manager_pid=$!
  wait_for 20 "user manager" test -S "$runtime/systemd/private"
  # Units of the machine's own may fail here; none may fail later.
  local state failed
  state=$(as_user timeout 30 systemctl --user is-system-running --wait) || true
  case $state in
  running) ;;
  degraded) say "the user manager starts degraded here: $(as_user systemctl --user --failed --no-legend --plain)" ;;
  *) fail "the user manager is $state, not running" ;;
  esac
  failed=$(as_user systemctl --user list-units --failed --no-legend --plain) || true

  # The README's installation, with the user's environment.
  env -u XDG_DATA_HOME HOME="$home" cmake --install "$build" --prefix "$home/.local" >/dev/null
  chown -R "$uid:$uid" "$home"
  local units=$home/.local/share/systemd/user
  if [ ! -f "$units/brushwick-clean.service" ] || [ ! -f "$units/brushwick-clean.timer" ]; then
    fail "the units are not where the user's systemd looks ($units): $(find "$home/.local" -name 'brushwick-clean.*')"
  fi

  make_fixture "$home"
  chown -R "$uid:$uid" "$home"

  # The README's commands, as written there.
  readme_command() {
    local command
    command=$(sed -n '/^## Scheduled clean-up/,/^## /p' "$source/README.md" | grep -E "^(systemctl|journalctl) --user .*# $1([^a-z]|\$)" | sed 's/ *#.*//') ||
      fail "README has no command marked \"# $1\""
    printf '%s\n' "$command"
  }
  local on off run log
  on=$(readme_command on)
  off=$(readme_command off)
  run=$(readme_command "one run now")
  log=$(readme_command "what it did")
  # "off" may take more than one command; each must work.
  [ "$(printf '%s\n' "$on" | wc -l)" = 1 ] || fail "README's \"on\" is not one command: $on"

  timer_is() {
    local enabled active
    enabled=$(as_user systemctl --user is-enabled brushwick-clean.timer 2>&1) || true
    active=$(as_user systemctl --user is-active brushwick-clean.timer 2>&1) || true
    [ "$enabled $active" = "$1 $2" ] || fail "after \"$3\" the timer is $enabled and $active, not $1 and $2"
  }
  no_failed_units() {
    local now
    now=$(as_user systemctl --user list-units --failed --no-legend --plain) || true
    [ "$now" = "$failed" ] || fail "failed units after $1: $now"
    now=$(as_user systemctl --user is-system-running) || true
    [ "$now" = "$state" ] || fail "the manager is $now after $1"
  }

  say "on: $on"
  as_user sh -c "$on" || fail "\"$on\" failed"
  timer_is enabled active "$on"
  as_user systemctl --user list-timers --no-legend | grep -q ' brushwick-clean\.timer ' ||
    fail "list-timers does not list the timer: $(as_user systemctl --user list-timers --all)"

  # One run with the shipped rules: the user has none of their own.
  say "one run now: $run"
  as_user timeout 60 sh -c "$run" || fail "\"$run\" failed: $(as_user systemctl --user status brushwick-clean.service)"
  local result
  result=$(as_user systemctl --user show -P Result brushwick-clean.service)
  [ "$result" = success ] || fail "the service ended with $result"
  check_trash "$home"

  # The summary of each shipped rule line, by its number in the file.
  local shipped=$home/.local/share/brushwick/clean.conf expected=() rule number
  for rule in "--stale" "--older-than 90" "--category deviceSupport --keep-newest 2"; do
    number=$(grep -nxF -- "$rule" "$shipped" | cut -d: -f1)
    [ -n "$number" ] || fail "the shipped rules lack $rule"
    expected+=("line $number ($rule): ")
  done
  journal_has() {
    local text line
    text=$(as_user sh -c "$log -o cat --no-pager") || return 1
    for line in "$@"; do
      grep -qF -- "$line" <<<"$text" || return 1
    done
  }
  wait_for 20 "summary of every rule line in \"$log\"" journal_has "${expected[@]}"
  # The report's summaries: what each rule moved.
  journal_has "${expected[0]}moved 1 item (" "${expected[1]}moved 2 items (" "${expected[2]}moved 2 items (" ||
    fail "the summaries do not count the items each rule moved: $(as_user sh -c "$log -o cat --no-pager")"

  # A rules file of the user's own: nothing to pick, then a wrong word.
  mkdir -p "$home/.config/Brushwick"
  printf '%s\n' '# the check'"'"'s own' '--category derivedData --older-than 100000' '--category nonsense' \
    >"$home/.config/Brushwick/clean.conf"
  chown -R "$uid:$uid" "$home/.config"
  as_user systemctl --user start brushwick-clean.service 2>/dev/null && fail "a wrong rule line did not fail the run"
  local warnings
  wait_for 20 "the run with the user's rules in the journal" \
    journal_has "line 3 (--category nonsense): brushwick-report exited with status 2"
  journal_has "line 2 (--category derivedData --older-than 100000): nothing selected, nothing moved" ||
    fail "no line for the rule that picked nothing"
  warnings=$(as_user sh -c "$log -o cat --no-pager -p warning -t brushwick-clean")
  grep -q '^line 3: .*nonsense' <<<"$warnings" || fail "the wrong line is not a warning: $warnings"
  grep -q '^line 2' <<<"$warnings" && fail "a rule that picked nothing is a warning: $warnings"
  as_user systemctl --user reset-failed brushwick-clean.service
  rm "$home/.config/Brushwick/clean.conf"

  # The timer starts the service: a run missed while the timer was not
  # running, its last a week ago, is made up when it starts (Persistent=);
  # here without the random delay, at once.
  local dropin=$home/.config/systemd/user/brushwick-clean.timer.d stamp=$home/.local/share/systemd/timers
  mkdir -p "$dropin" "$stamp"
  printf '[Timer]\nRandomizedDelaySec=0\n' >"$dropin/check.conf"
  touch -d '8 days ago' "$stamp/stamp-brushwick-clean.timer"
  chown -R "$uid:$uid" "$home/.config" "$home/.local/share/systemd"
  local invocation
  invocation=$(as_user systemctl --user show -P InvocationID brushwick-clean.service)
  as_user systemctl --user daemon-reload
  as_user systemctl --user restart brushwick-clean.timer
  # shellcheck disable=SC2317 # called by wait_for
  ran_again() {
    [ "$(as_user systemctl --user show -P InvocationID brushwick-clean.service)" != "$invocation" ] &&
      [ "$(as_user systemctl --user show -P ActiveState brushwick-clean.service)" = inactive ] &&
      [ "$(as_user systemctl --user show -P Result brushwick-clean.service)" = success ]
  }
  wait_for 30 "run started by the timer" ran_again
  rm -r "$dropin"
  as_user systemctl --user daemon-reload

  # Every line the program wrote is the unit's: none was taken for another
  # process's, or for a system unit's, because its writer had ended.
  local lost
  lost=$(as_user journalctl --user -t brushwick-clean -o export --no-pager | awk '
    /^MESSAGE=/ { message = substr($0, 9) }
    /^_SYSTEMD_USER_UNIT=brushwick-clean\.service$/ { ours = 1 }
    /^$/ { if (message != "" && !ours) print message; message = ""; ours = 0 }
    END { if (message != "" && !ours) print message }')
  [ -z "$lost" ] || fail "lines of brushwick-clean not shown for the unit: $lost"

  # Every setting of the unit taken: a setting the manager ignores is
  # logged with the unit file's line.
  local ignored
  ignored=$(as_user journalctl --user -o cat --no-pager | grep -E 'brushwick-clean\.(service|timer):[0-9]+:' || true)
  [ -z "$ignored" ] || fail "the manager did not take the units as written: $ignored"

  say "the journal of the runs ($log):"
  as_user sh -c "$log --no-pager -o short-iso"
  say "the service's exposure: $(as_user systemd-analyze --user security brushwick-clean.service --no-pager 2>&1 | tail -n 1)"

  # Off, on again, off.
  say "off: $off"
  as_user sh -ec "$off" || fail "\"$off\" failed"
  timer_is disabled inactive "$off"
  no_failed_units "\"$off\""
  as_user sh -c "$on" || fail "\"$on\" after \"$off\" failed"
  timer_is enabled active "$on (again)"
  no_failed_units "\"$on\" (again)"
  as_user sh -ec "$off" || fail "\"$off\" (again) failed"
  timer_is disabled inactive "$off (again)"
  no_failed_units "\"$off\" (again)"

  as_user systemctl --user exit
  local deadline=$((SECONDS + 20))
  while kill -0 "$manager_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the user manager did not exit"
    sleep 0.05
  done
  say "passed"
}

# The developer folder in HOME/Library/Developer: build folders of a deleted
# project (stale), of a live one and of a live one untouched for 200 days;
# an old archive and a new one; four iOS device-support files, the two
# oldest 40 and 30 days old, and one watchOS.
make_fixture() {
  local home=$1
  local xcode=$home/Library/Developer/Xcode
  local derived=$xcode/DerivedData
  mkdir -p "$home/Projects/Live/Live.xcodeproj"
  local name workspace
  for name in Gone Live Old; do
    workspace=$home/Projects/Live/Live.xcodeproj
    [ "$name" = Gone ] && workspace=$home/Projects/Gone/Gone.xcodeproj
    mkdir -p "$derived/$name-abcdefghijklmnop/Build/Intermediates.noindex"
    head -c 4096 /dev/zero >"$derived/$name-abcdefghijklmnop/Build/Intermediates.noindex/main.o"
    cat >"$derived/$name-abcdefghijklmnop/info.plist" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>WorkspacePath</key>
	<string>$workspace</string>
</dict>
</plist>
EOF
  done
  local archive
  for archive in "2026-01-02/App 1.xcarchive" "2025-03-04/App 2.xcarchive"; do
    mkdir -p "$xcode/Archives/$archive"
    head -c 1000 /dev/zero >"$xcode/Archives/$archive/Info.plist"
  done
  local version
  for version in "16.0 (20A100)" "16.1 (20B200)" "17.0 (21A300)" "17.1 (21B400)"; do
    mkdir -p "$xcode/iOS DeviceSupport/$version/Symbols"
    head -c 2048 /dev/zero >"$xcode/iOS DeviceSupport/$version/Symbols/dyld_shared_cache"
  done
  mkdir -p "$xcode/watchOS DeviceSupport/9.0 (20R100)"
  head -c 10 /dev/zero >"$xcode/watchOS DeviceSupport/9.0 (20R100)/Info.plist"

  # Modes the service's umask would not give, to see that moving keeps them.
  find "$xcode" -mindepth 2 -maxdepth 2 -exec chmod 0751 {} +
  find "$xcode" -exec touch -h -d '10 days ago' {} +
  find "$derived/Old-abcdefghijklmnop" "$xcode/Archives/2025-03-04" -exec touch -h -d '200 days ago' {} +
  touch -d '40 days ago' "$xcode/iOS DeviceSupport/16.0 (20A100)"
  touch -d '30 days ago' "$xcode/iOS DeviceSupport/16.1 (20B200)"
  touch -d '20 days ago' "$xcode/iOS DeviceSupport/17.0 (21A300)"
}

# What the shipped rules move (--stale; --older-than 90; device support but
# the newest 2 of each platform) is in the Trash, each with its info file;
# the rest stayed.
check_trash() {
  local home=$1
  local trash=$home/.local/share/Trash xcode=$home/Library/Developer/Xcode
  local moved stayed
  moved=$(cd "$trash/files" && find . -mindepth 1 -maxdepth 1 | sort | tr '\n' '|')
  [ "$moved" = "./16.0 (20A100)|./16.1 (20B200)|./2025-03-04|./Gone-abcdefghijklmnop|./Old-abcdefghijklmnop|" ] ||
    fail "the Trash holds: $moved"
  # Under the service's umask the Trash is the user's alone, as it is
  # anyway, and the items keep their modes.
  local item modes
  for item in "16.0 (20A100)" "16.1 (20B200)" 2025-03-04 Gone-abcdefghijklmnop Old-abcdefghijklmnop; do
    grep -qF "Path=" "$trash/info/$item.trashinfo" 2>/dev/null || fail "no info file for $item in the Trash"
    modes=$(stat -c %a "$trash" "$trash/files" "$trash/info" "$trash/info/$item.trashinfo" "$trash/files/$item" | tr '\n' ' ')
    [ "$modes" = "700 700 700 600 751 " ] || fail "modes of the Trash, its folders, $item's info file and $item: $modes"
  done
  stayed=$(cd "$xcode" && find . -mindepth 2 -maxdepth 2 | sort | tr '\n' '|')
  [ "$stayed" = "./Archives/2026-01-02|./DerivedData/Live-abcdefghijklmnop|./iOS DeviceSupport/17.0 (21A300)|./iOS DeviceSupport/17.1 (21B400)|./watchOS DeviceSupport/9.0 (20R100)|" ] ||
    fail "the developer folder holds: $stayed"
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit 0
fi

# ---------------------------------------------------------------------------
# Outside: what is needed, the cgroups, the namespaces, and the clean-up.
[ $# -eq 2 ] || {
  echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
  exit 2
}
build=$(readlink -f "$1")
source=$(readlink -f "$2")

[ "$(id -u)" = 0 ] || skip "not root: the check makes namespaces, cgroups and a user"
for tool in unshare setpriv mount cmake systemctl journalctl systemd-analyze timeout; do
  command -v "$tool" >/dev/null || skip "no $tool here"
done
[ -x /lib/systemd/systemd ] || [ -x /usr/lib/systemd/systemd ] || skip "no systemd here"
[ -x /lib/systemd/systemd-journald ] || [ -x /usr/lib/systemd/systemd-journald ] || skip "no systemd-journald here"
[ -x "$build/brushwick-report" ] || fail "no brushwick-report in $build"
# The host's cgroup2 hierarchy: the only one, or beside the v1 ones.
cgroot=
for dir in /sys/fs/cgroup /sys/fs/cgroup/unified; do
  if [ "$(stat -f -c %T "$dir" 2>/dev/null)" = cgroup2fs ]; then
    cgroot=$dir
    break
  fi
done
[ -n "$cgroot" ] || skip "no cgroup2 hierarchy mounted"
[ -w "$cgroot/cgroup.procs" ] || skip "the cgroup2 hierarchy is not writable here"
unshare --mount --propagation private --pid --fork --net true 2>/dev/null || skip "unshare cannot make mount, PID and network namespaces here"

# A user id no one has, in the range of ordinary users (journald keeps a
# journal of their own for those), from one of this run's own, so that two
# checks at once take two.
uid=
for candidate in $(seq $((59000 + $$ % 900)) 59999); do
  if ! getent passwd "$candidate" >/dev/null && ! getent group "$candidate" >/dev/null &&
    ! pgrep -U "$candidate" >/dev/null; then
    uid=$candidate
    break
  fi
done
[ -n "$uid" ] || skip "no free user id below 60000"

group=brushwick-check-$$
cgroup=$cgroot/$group
work=$(mktemp -d "${TMPDIR:-/tmp}/brushwick-systemd.XXXXXX")
# What is mounted where the check mounts, inside only; other tests may mount
# elsewhere meanwhile.
mounted_here() {
  awk -v work="$work" '$5 == work || $5 ~ "^/(run/systemd|run/log|var/log/journal|run/user|etc/passwd|etc/group|sys/fs/cgroup)$" { print $5 }' \
    /proc/self/mountinfo | sort
}
mounts_before=$(mounted_here)

cleanup() {
  local status=$? problems=()
  if [ -d "$cgroup" ]; then
    echo 1 >"$cgroup/cgroup.kill" 2>/dev/null || true
    local deadline=$((SECONDS + 10))
    while [ -n "$(find "$cgroup" -name cgroup.procs -exec cat {} + 2>/dev/null)" ]; do
      [ "$SECONDS" -lt "$deadline" ] || break
      sleep 0.05
    done
    find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null || true
  fi
  rmdir "$work" 2>/dev/null || rm -rf "$work"
  # Nothing left: no process of the user, no cgroup, no mount, no user.
  [ ! -e "$cgroup" ] || problems+=("the cgroup $cgroup")
  ! pgrep -U "$uid" >/dev/null || problems+=("processes of $uid: $(pgrep -a -U "$uid")")
  [ "$(mounted_here)" = "$mounts_before" ] || problems+=("mounts: $(mounted_here)")
  ! getent passwd "$uid" >/dev/null || problems+=("the user $uid")
  [ ! -e "$work" ] || problems+=("$work")
  if [ ${#problems[@]} -gt 0 ]; then
    printf 'systemd check: FAIL: left behind: %s\n' "${problems[@]}" >&2
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir "$cgroup"
[ -e "$cgroup/cgroup.kill" ] || skip "no cgroup.kill (kernel before 5.14)"
mkdir -p "$cgroup/init.scope" "$cgroup/system.slice/systemd-journald.service" \
  "$cgroup/user.slice/user-$uid.slice/user@$uid.service"
# Delegated as systemd delegates a user's manager: the folder and the files
# that move processes and enable controllers.
delegated=$cgroup/user.slice/user-$uid.slice/user@$uid.service
chown "$uid:$uid" "$delegated" "$delegated/cgroup.procs" "$delegated/cgroup.threads" "$delegated/cgroup.subtree_control"

# Everything inside ends with the namespace's first process: the kernel
# kills the rest of a PID namespace with it.
timeout --kill-after=5 100 unshare --mount --propagation private --pid --fork --kill-child --mount-proc --net \
  -- bash "$self" --inside "$build" "$source" "$group" "$uid" "$work"

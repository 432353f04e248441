#!/usr/bin/env bash
# scripts/test.sh against stand-ins: a copy of it in a scratch tree whose installer and phase
# scripts only record that they ran, and which step of them. A run passes only when every phase
# ran and passed; a phase that is missing or not executable fails the run before anything is
# installed. The Windows checks and the release build run side by side, so the steps that ran are
# compared without their order, and the release build's tests must come last.
set -u
testScript="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A scratch tree with every phase present; the stand-ins append their name and step to a log.
prepare() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts/ci"
    cp "$testScript" "$work/tree/scripts/test.sh"
    log="$work/tree/ran"
    : > "$log"
    printf '#!/usr/bin/env bash\necho install >> "%s"\n' "$log" > "$work/tree/scripts/install-dependencies.sh"
    for phase in asan tsan windows main; do
        standIn "$phase"
    done
    chmod +x "$work/tree/scripts/install-dependencies.sh" "$work/tree/scripts/ci/"*.sh
}

# standIn PHASE [EXIT STATUS [STEP THAT FAILS]]: a phase script that logs "phase step" and ends
# with the status, given for one step or, without a step, for all.
standIn() {
    local phase="$1" status="${2:-0}" failingStep="${3:-}"
    cat > "$work/tree/scripts/ci/$phase.sh" <<STANDIN
#!/usr/bin/env bash
echo "$phase\${1:+ \$1}" >> "$log"
if [ -z "$failingStep" ] || [ "\${1:-}" = "$failingStep" ]; then exit $status; fi
STANDIN
    chmod +x "$work/tree/scripts/ci/$phase.sh"
}

# expect <name> <exit status 0 or nonzero> <the steps it runs, separated by ";">
expect() {
    local name="$1" wanted="$2" wantedLog="$3" status
    bash "$work/tree/scripts/test.sh" > "$work/output" 2>&1
    status=$?
    local ran wantedSet
    ran="$(sort "$log" | paste -sd ';')"
    wantedSet="$(tr ';' '\n' <<<"$wantedLog" | sed '/^$/d' | sort | paste -sd ';')"

    if [ "$wanted" = 0 ] && [ "$status" -ne 0 ]; then fail "$name: exit status $status"; fi
    if [ "$wanted" != 0 ] && [ "$status" -eq 0 ]; then fail "$name: passed"; fi
    if [ "$ran" != "$wantedSet" ]; then fail "$name: ran '$ran', not '$wantedSet'"; fi
    if grep -q '^main check$' "$log" && [ "$(tail -n 1 "$log")" != "main check" ]; then
        fail "$name: the release build's tests ran before '$(tail -n 1 "$log")'"
    fi
}

everyStep="install;asan;tsan;windows build;windows check;main build;main check"

prepare
expect "every phase present" 0 "$everyStep"

prepare
rm "$work/tree/scripts/ci/windows.sh"
expect "a phase missing" 1 ""

prepare
chmod -x "$work/tree/scripts/ci/tsan.sh"
expect "a phase not executable" 1 ""

prepare
rm "$work/tree/scripts/ci/main.sh"
mkdir "$work/tree/scripts/ci/main.sh"
expect "a folder in a phase's place" 1 ""

prepare
standIn tsan 3
expect "a failing phase" 1 "install;asan;tsan"

prepare
standIn windows 3 check
expect "failing Windows checks" 1 "install;asan;tsan;windows build;windows check;main build"

prepare
standIn main 3 build
expect "a failing release build" 1 "install;asan;tsan;windows build;windows check;main build"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "scripts/test.sh runs every phase and fails on a missing one"

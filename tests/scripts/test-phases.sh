#!/usr/bin/env bash
# scripts/test.sh against stand-ins: a copy of it in a scratch tree whose installer and phase
# scripts only record that they ran. A run passes only when every phase ran and passed; a phase
# that is missing or not executable fails the run before anything is installed.
set -u
testScript="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A scratch tree with every phase present; the stand-ins append their name to a log.
prepare() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts/ci"
    cp "$testScript" "$work/tree/scripts/test.sh"
    log="$work/tree/ran"
    : > "$log"
    printf '#!/usr/bin/env bash\necho install >> "%s"\n' "$log" > "$work/tree/scripts/install-dependencies.sh"
    for phase in asan tsan windows main; do
        printf '#!/usr/bin/env bash\necho %s >> "%s"\n' "$phase" "$log" > "$work/tree/scripts/ci/$phase.sh"
    done
    chmod +x "$work/tree/scripts/install-dependencies.sh" "$work/tree/scripts/ci/"*.sh
}

# expect <name> <exit status 0 or nonzero> <the log it leaves>
expect() {
    local name="$1" wanted="$2" wantedLog="$3" status
    bash "$work/tree/scripts/test.sh" > "$work/output" 2>&1
    status=$?
    local ran
    ran="$(tr '\n' ' ' < "$log" | sed 's/ $//')"

    if [ "$wanted" = 0 ] && [ "$status" -ne 0 ]; then fail "$name: exit status $status"; fi
    if [ "$wanted" != 0 ] && [ "$status" -eq 0 ]; then fail "$name: passed"; fi
    if [ "$ran" != "$wantedLog" ]; then fail "$name: ran '$ran', not '$wantedLog'"; fi
}

prepare
expect "every phase present" 0 "install asan tsan windows main"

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
printf '#!/usr/bin/env bash\necho tsan >> "%s"\nexit 3\n' "$log" > "$work/tree/scripts/ci/tsan.sh"
expect "a failing phase" 1 "install asan tsan"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "scripts/test.sh runs every phase and fails on a missing one"

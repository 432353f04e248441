# Sourced by the tests that run one of the project's checks on a scratch tree: $scratch, a folder
# removed at exit, and expect LINE, which counts a failure when the check's report in
# $scratch/report lacks the line.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

expect()
{
    if ! grep -qF -- "$1" "$scratch/report"; then
        echo "missing from the report: $1"
        failures=$((failures + 1))
    fi
}

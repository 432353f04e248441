#!/usr/bin/env bash
# tests/scripts/check-juce-patches.sh against a scratch project: patches that keep the rules
# pass, and each kind of fault is reported with its patch.
set -u

check="$1"
source "$(dirname "$0")/scratch-report.sh"

mkdir -p "$scratch/cmake/juce-patches" "$scratch/tests/editor" "$scratch/tests/host"

cat > "$scratch/tests/editor/WindowTest.cpp" <<'EOF'
TEST (Window, Repaints) {}
TEST_F (WindowFixture,   KeepsFocus) {}
TEST_P (WindowRows, EachRow) {}
EOF
cat > "$scratch/tests/editor/CMakeLists.txt" <<'EOF'
add_test (NAME Program.ShowsItsWindow COMMAND show.sh)
EOF

hunk()
{
    printf -- '--- a/juce_gui_basics/%s\n+++ b/juce_gui_basics/%s\n@@ -1 +1 @@\n-a\n+b\n' "$1" "$1"
}

{
    printf 'A window forgets its repaints.\n\nGuarded by: Window.Repaints, WindowFixture.KeepsFocus\n'
    printf 'Upstream: still in JUCE 8.x as far as the project knows\n\n'
    hunk juce_Window.cpp
} > "$scratch/cmake/juce-patches/window.patch"
{
    printf 'Rows and a script check.\n\nGuarded by: WindowRows.EachRow,Program.ShowsItsWindow\n'
    printf 'Upstream: fixed in JUCE 8.0.7\n\n'
    hunk juce_Rows.cpp
    # A hunk's own lines are not the manifest.
    printf -- '--- a/juce_gui_basics/juce_Other.cpp\n+++ b/juce_gui_basics/juce_Other.cpp\n@@ -1 +1 @@\n-Guarded by: x\n+Upstream: y\n'
} > "$scratch/cmake/juce-patches/rows.patch"
cat > "$scratch/cmake/PartivaJucePatches.cmake" <<'EOF'
# Patches: none of these names in a comment counts, missing.patch
partiva_patch_juce_module (juce_gui_basics
    TARGETS juce_gui_basics
    PATCHES window.patch rows.patch)
EOF

if ! "$check" "$scratch" > "$scratch/report"; then
    echo "patches that keep the rules were refused:"
    cat "$scratch/report"
    exit 1
fi

# No manifest at all; its lines only after the first hunk; an unknown test, a name that is not
# Suite.Test, an empty list and an Upstream line of another shape; two Upstream lines.
hunk juce_Bare.cpp > "$scratch/cmake/juce-patches/bare.patch"
{
    printf 'Late manifest.\n\n'
    hunk juce_Late.cpp
    printf 'Guarded by: Window.Repaints\nUpstream: unknown\n'
} > "$scratch/cmake/juce-patches/late.patch"
{
    printf 'Guarded by: Window.Repaints, Window.Missing, just-a-name\nUpstream: maybe\n\n'
    hunk juce_Wrong.cpp
} > "$scratch/cmake/juce-patches/wrong.patch"
{
    printf 'Guarded by: \nUpstream: unknown\nUpstream: fixed in JUCE 8.0.1\n\n'
    hunk juce_Twice.cpp
} > "$scratch/cmake/juce-patches/twice.patch"
cat > "$scratch/cmake/PartivaJucePatches.cmake" <<'EOF'
partiva_patch_juce_module (juce_gui_basics
    TARGETS juce_gui_basics
    PATCHES window.patch late.patch wrong.patch twice.patch gone.patch)
EOF

if "$check" "$scratch" > "$scratch/report"; then
    echo "faulty patches passed"
    failures=$((failures + 1))
fi

expect 'bare.patch: not listed in cmake/PartivaJucePatches.cmake'
expect 'bare.patch: no "Guarded by:" line before the first hunk'
expect 'bare.patch: no "Upstream:" line before the first hunk'
expect 'late.patch: no "Guarded by:" line before the first hunk'
expect 'late.patch: no "Upstream:" line before the first hunk'
expect 'rows.patch: not listed in cmake/PartivaJucePatches.cmake'
expect 'wrong.patch: the guarding test Window.Missing is not in tests/'
expect 'wrong.patch: "just-a-name" on "Guarded by:" is not Suite.Test'
expect 'wrong.patch: "Upstream:" says neither'
expect 'twice.patch: "Guarded by:" names no test'
expect 'twice.patch: 2 "Upstream:" lines before the first hunk'
expect 'gone.patch: listed in cmake/PartivaJucePatches.cmake, but not in cmake/juce-patches/'
expect '12 fault(s) in the JUCE patches'

[ "$failures" -eq 0 ] || { cat "$scratch/report"; exit 1; }

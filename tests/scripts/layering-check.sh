#!/usr/bin/env bash
# scripts/check-layering.sh against a scratch source tree: a tree that keeps the rules passes,
# and each kind of wrong include is reported with its file and line.
set -u

check="$1"
source "$(dirname "$0")/scratch-report.sh"

mkdir -p "$scratch/source/"{common,script,engine/kernel,processor,editor}
touch "$scratch/source/common/Table.h" "$scratch/source/engine/Voice.h" \
      "$scratch/source/engine/kernel/Kernel.h" "$scratch/source/editor/Editor.h" \
      "$scratch/source/editor/View.h"

cat > "$scratch/source/engine/Voice.cpp" <<'EOF'
#include "Voice.h"
#include "common/Table.h"
#include "engine/kernel/Kernel.h"

#include <cmath>
EOF
cat > "$scratch/source/engine/kernel/Kernel.cpp" <<'EOF'
#include "Kernel.h"
#include "engine/Voice.h"
EOF
cat > "$scratch/source/processor/ProcessorCreateEditor.cpp" <<'EOF'
#include "editor/Editor.h"

#include <juce_core/juce_core.h>
EOF

if ! "$check" "$scratch/source" > "$scratch/report"; then
    echo "a tree that keeps the rules was refused:"
    cat "$scratch/report"
    exit 1
fi

cat > "$scratch/source/editor/View.cpp" <<'EOF'
#include "View.h"
#include "../common/Table.h"
#include "editor/Editor.h"
#include "Missing.h"
EOF
cat > "$scratch/source/script/Compiler.cpp" <<'EOF'
#include "engine/Voice.h"
#include <juce_core/juce_core.h>
EOF
cat > "$scratch/source/engine/kernel/Other.cpp" <<'EOF'
#include "kernel/Kernel.h"
EOF

if "$check" "$scratch/source" > "$scratch/report"; then
    echo "wrong includes passed"
    failures=$((failures + 1))
fi

expect 'editor/View.cpp:2: "../common/Table.h" is not a path from source/'
expect 'editor/View.cpp:3: "editor/Editor.h" is in the file'"'"'s own folder'
expect 'editor/View.cpp:4: "Missing.h" is not in the file'"'"'s own folder'
expect 'script/Compiler.cpp:1: script may not include engine'
expect 'script/Compiler.cpp:2: script includes JUCE'
expect 'engine/kernel/Other.cpp:1: "kernel/Kernel.h" is not a path from source/'
expect '6 include(s) break'

[ "$failures" -eq 0 ] || { cat "$scratch/report"; exit 1; }

#!/usr/bin/env bash
# The compiler launcher of the sanitizer builds. The JUCE units that those builds compile without
# instrumentation (-fno-sanitize=all after the build's own sanitizer options, so that those no
# longer count) come out the same in each of them, so they go through ccache, and the second build
# takes the first one's objects. Every other unit compiles directly, and so does every unit where
# ccache is missing (scripts/install-dependencies.sh installs it).
#   share-unchecked-units.sh COMPILER ARGUMENTS...
command -v ccache >/dev/null || exec "$@"
root="$(cd "$(dirname "$0")/../.." && pwd)"
for argument in "$@"; do
    if [ "$argument" = -fno-sanitize=all ]; then
        export CCACHE_DIR="$root/build/unchecked-units"
        # Paths inside the tree count from the build folder, which is the same in every build.
        export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
        export CCACHE_IGNOREOPTIONS="-fsanitize=* -fno-sanitize-recover=*"
        exec ccache "$@"
    fi
done
exec "$@"

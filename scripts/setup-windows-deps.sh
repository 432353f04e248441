#!/usr/bin/env bash
# Prepares this Debian machine for the Windows build: the MinGW-w64 cross compiler, Wine, and the
# MinGW builds of zlib, libpng and libjpeg that JUCE's image code links (Debian's JUCE ships
# without its bundled copies). libpng and libjpeg-turbo are built from Debian's source packages
# into PARTIVA_MINGW_PREFIX (default /opt/partiva-mingw) once; later runs reuse that folder.
# Needs root or sudo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${PARTIVA_MINGW_PREFIX:-/opt/partiva-mingw}"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
jobs="${PARTIVA_JOBS:-$(nproc)}"

# Bump when the way the libraries are built changes, so an older prefix is rebuilt.
recipe="partiva-mingw-deps 1"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

packages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev wine wine64 dpkg-dev cmake ninja-build juce-modules-source googletest
    xvfb xauth x11-utils
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

apt_updated=false
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    apt_updated=true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f "$prefix/partiva-deps.stamp" ] && [ "$(cat "$prefix/partiva-deps.stamp")" = "$recipe" ] \
    && [ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/lib/libjpeg.a" ]; then
    exit 0
fi

# apt-get source needs deb-src entries; add them for Debian's own archives when none are there.
enable_source_packages() {
    if apt-cache showsrc libpng1.6 2>/dev/null | grep '^Package:' >/dev/null; then
        return
    fi
    local list
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        list=/etc/apt/sources.list.d/partiva-deb-src.sources
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        list=/etc/apt/sources.list.d/partiva-deb-src.list
        grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee "$list" >/dev/null
    else
        echo "No Debian apt sources found to add deb-src entries to" >&2
        exit 1
    fi
    echo "Added source package entries: $list"
    $sudo apt-get update -q
    apt_updated=true
}

# Fetches and unpacks a source package into the current folder. The newest version can be missing
# from a mirror (security updates are published apart), so older ones are tried in turn.
fetch_source() {
    local package="$1" version attempt
    if [ "$apt_updated" = false ]; then
        $sudo apt-get update -q
        apt_updated=true
    fi
    for version in "" $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V); do
        attempt="$(mktemp -d "$PWD/fetch.XXXXXX")"
        if (cd "$attempt" && apt-get source -q "$package${version:+=$version}" >fetch.log 2>&1); then
            find "$attempt" -mindepth 1 -maxdepth 1 -type d -exec mv {} "$PWD/$package" \;
            rm -rf "$attempt"
            echo "Fetched source of $package ${version:-(newest)}"
            return
        fi
        rm -rf "$attempt"
    done
    echo "Could not fetch the source package $package" >&2
    exit 1
}

# Only one setup at a time builds into the prefix.
exec 9>"/tmp/partiva-mingw-deps.lock"
flock 9
if [ -f "$prefix/partiva-deps.stamp" ] && [ "$(cat "$prefix/partiva-deps.stamp")" = "$recipe" ]; then
    exit 0
fi

enable_source_packages

work="$(mktemp -d /tmp/partiva-mingw-deps.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# Installed into a staging root first, so an interrupted build never leaves a half prefix behind.
destdir="$work/destdir"
staging="$destdir$prefix"
cd "$work"

fetch_source libpng1.6
fetch_source libjpeg-turbo

# Runs a build step with its output in a log, shown only when the step fails.
quietly() {
    "$@" >>"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log" >&2; exit 1; }
}

build_library() {
    local source="$1" build="$2"
    shift 2
    quietly cmake -S "$source" -B "$build" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    quietly cmake --build "$build" -j "$jobs"
    DESTDIR="$destdir" quietly cmake --install "$build"
}

build_library libpng1.6 build-png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
# Without SIMD the build needs no assembler; JUCE decodes few JPEGs, if any.
build_library libjpeg-turbo build-jpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF

# JUCE defines JPEG_INTERNALS, so jpeglib.h pulls in the private header as well.
cp libjpeg-turbo/jpegint.h "$staging/include/"

# JUCE reads jpeglib.h inside its own namespace after <windows.h> has declared a global
# 'boolean'; the Windows jconfig.h then skips its own typedef and leaves the namespace without one.
# Declaring the same type unconditionally is a harmless redeclaration at global scope and gives the
# namespace its 'boolean' (unsigned char, as the library was compiled with).
sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
    "$staging/include/jconfig.h"
if grep -q '__RPCNDR_H__' "$staging/include/jconfig.h" \
    || ! grep -q '^typedef unsigned char boolean;' "$staging/include/jconfig.h"; then
    echo "Unexpected jconfig.h layout: cannot make 'boolean' unconditional" >&2
    exit 1
fi

echo "$recipe" >"$staging/partiva-deps.stamp"
$sudo rm -rf "$prefix"
$sudo mkdir -p "$(dirname "$prefix")"
$sudo mv "$staging" "$prefix"
echo "Windows libraries installed in $prefix"

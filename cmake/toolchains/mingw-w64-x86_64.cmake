# Cross-builds the 64-bit Windows deliverables on Debian with MinGW-w64 (posix thread model).
#
#   scripts/setup-windows-deps.sh        # once: compiler, Wine, zlib/libpng/libjpeg for MinGW
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DPARTIVA_BUILD_BENCHMARKS=OFF
#   cmake --build build-windows --target Partiva_Standalone Partiva_VST3
#
# With tests on (the default) the build also makes the test programs as Windows programs, which
# CTest runs under Wine; scripts/ci/windows.sh does all of this and runs them.
# The MinGW builds of libpng and libjpeg live outside the source tree, in
# PARTIVA_MINGW_PREFIX (environment or cache; default /opt/partiva-mingw).

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (PARTIVA_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix flavour gives std::thread and std::mutex; this GCC's win32 flavour has neither.
set (CMAKE_C_COMPILER ${PARTIVA_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${PARTIVA_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${PARTIVA_MINGW_TRIPLE}-windres)

if (NOT PARTIVA_MINGW_PREFIX)
    if (DEFINED ENV{PARTIVA_MINGW_PREFIX})
        set (PARTIVA_MINGW_PREFIX "$ENV{PARTIVA_MINGW_PREFIX}")
    else ()
        set (PARTIVA_MINGW_PREFIX /opt/partiva-mingw)
    endif ()
endif ()
set (PARTIVA_MINGW_PREFIX "${PARTIVA_MINGW_PREFIX}" CACHE PATH "MinGW builds of libpng and libjpeg")

# Libraries and headers come only from the MinGW sysroot and the prefix above, never from Debian's
# own /usr; programs (juceaide, windres) are the build machine's.
set (CMAKE_FIND_ROOT_PATH /usr/${PARTIVA_MINGW_TRIPLE} ${PARTIVA_MINGW_PREFIX})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's JUCE package sits in the build machine's multiarch folder, which a Windows find_package
# does not search. Its juceaide is a Linux program that runs here as it is.
if (NOT JUCE_DIR)
    file (GLOB PARTIVA_JUCE_CONFIG_DIRS /usr/lib/*-linux-gnu/cmake/JUCE-*)
    if (PARTIVA_JUCE_CONFIG_DIRS)
        list (GET PARTIVA_JUCE_CONFIG_DIRS 0 JUCE_DIR)
        set (JUCE_DIR "${JUCE_DIR}" CACHE PATH "Debian's JUCE package configuration")
    endif ()
endif ()

# -mbig-obj: JUCE's module units hold more sections than plain COFF objects allow.
# -muse-unaligned-vector-move: 64-bit Windows aligns the stack to 16 bytes only, yet GCC spills
# 32-byte AVX registers there with aligned moves (GCC bug 54412), which would fault in the AVX2
# engine kernel as soon as it spills. The unaligned forms move exactly the same bits.
set (CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj -Wa,-muse-unaligned-vector-move")
set (CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj -Wa,-muse-unaligned-vector-move")

# Static libgcc, libstdc++ and winpthread: the program and the plug-in need no MinGW DLLs beside them.
set (PARTIVA_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set (CMAKE_EXE_LINKER_FLAGS_INIT "${PARTIVA_MINGW_STATIC_RUNTIME}")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "${PARTIVA_MINGW_STATIC_RUNTIME}")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "${PARTIVA_MINGW_STATIC_RUNTIME}")

# Release deliverables carry no symbol tables (they would nearly double both binaries).
foreach (kind EXE SHARED MODULE)
    set (CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach ()

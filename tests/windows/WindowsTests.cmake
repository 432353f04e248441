# The test programs of the Windows build: GoogleTest compiled with the cross compiler (Debian ships
# only its sources, package googletest), and CTest running every program under Wine.
set (PARTIVA_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

if (NOT EXISTS ${PARTIVA_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message (FATAL_ERROR "No GoogleTest sources in ${PARTIVA_GOOGLETEST_SOURCE_DIR}: "
                         "run scripts/setup-windows-deps.sh")
endif ()

set (INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set (BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory (${PARTIVA_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The names that Debian's GTest package gives the same libraries on Linux.
foreach (library gtest gtest_main gmock gmock_main)
    if (NOT TARGET GTest::${library})
        add_library (GTest::${library} ALIAS ${library})
    endif ()
endforeach ()

include (GoogleTest)

# Every test program made from here on runs through Wine, in a prefix kept in the build folder
# unless PARTIVA_WINEPREFIX names another.
set (CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)

# Listing a program's tests needs Wine too, so it waits until CTest runs instead of the build.
set (CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

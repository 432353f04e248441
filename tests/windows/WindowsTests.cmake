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

# The test programs themselves are built with -O1: the code under test is compiled in source/ and
# keeps its full optimisation, while the programs around it (the VST3 host test's own copy of JUCE
# above all) compile markedly faster, which keeps the Windows CI within its time on small machines.
# Source options come last on the command line, after the -O3 of JUCE's recommended flags.
function (partiva_build_windows_test_programs_lighter)
    file (GLOB juceUnits ${JUCE_MODULES_DIR}/juce_*/juce_*.cpp)
    foreach (directory ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/processor)
        if (NOT EXISTS ${directory}/CMakeLists.txt)
            continue ()
        endif ()
        set (sources)
        get_property (targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach (target ${targets})
            get_target_property (type ${target} TYPE)
            if (type STREQUAL "EXECUTABLE")
                get_target_property (targetSources ${target} SOURCES)
                list (APPEND sources ${targetSources})
            endif ()
        endforeach ()
        if (directory STREQUAL ${CMAKE_CURRENT_SOURCE_DIR}/processor)
            list (APPEND sources ${juceUnits})
        endif ()
        if (sources)
            set_property (SOURCE ${sources} DIRECTORY ${directory} APPEND PROPERTY COMPILE_OPTIONS -O1)
        endif ()
    endforeach ()
endfunction ()
cmake_language (DEFER CALL partiva_build_windows_test_programs_lighter)

# Test programs of the instrument itself. They link the plug-in's shared-code library, which
# already holds the compiled JUCE modules, so JUCE is not compiled again for them.
set (PARTIVA_JUCE_TEST_MAIN ${CMAKE_CURRENT_LIST_DIR}/JuceTestMain.cpp)
# For programs that open windows on the bare X server the tests run on.
set (PARTIVA_BARE_X_SERVER_ATOMS ${CMAKE_CURRENT_LIST_DIR}/BareXServerAtoms.cpp)

# The tests' reader of windows on the X server, tests/host/HostWindow.cpp, in a program that
# lists it among its sources: X11's headers define names that JUCE uses, so it compiles outside
# the program's batches, and the program links Xlib.
function (partiva_use_host_window_reader name)
    set_source_files_properties (${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../host/HostWindow.cpp
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
        find_package (X11 REQUIRED)
        target_link_libraries (${name} PRIVATE X11::X11)
    endif ()
endfunction ()

# name: the program; the rest: its sources. The program's main sets up JUCE's message manager.
function (partiva_add_instrument_test_executable name)
    add_executable (${name} ${ARGN} ${PARTIVA_JUCE_TEST_MAIN})
    # The module headers, as JUCE's own wrapper targets see them.
    target_include_directories (${name} PRIVATE $<TARGET_PROPERTY:Partiva,INCLUDE_DIRECTORIES>)
    target_link_libraries (${name} PRIVATE Partiva partiva_test_support GTest::gtest)
    target_compile_definitions (${name} PRIVATE PARTIVA_PRESETS_DIR="${PARTIVA_PRESETS_DIR}")
    partiva_set_warnings (${name})
endfunction ()

# The same, with each of its tests a CTest test of the given label.
function (partiva_add_instrument_test_program name label)
    partiva_add_instrument_test_executable (${name} ${ARGN})
    gtest_discover_tests (${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${label})
endfunction ()

# A test program as a few CTest tests, each running a share of its tests (GoogleTest's sharding),
# for programs whose tests are many and short next to what each process spends on starting JUCE
# (a test per process took twice the time under the sanitizers). The shards are among the longest
# tests, so they start first (COST) and no core waits for one at the end.
#   partiva_add_test_shards (NAME PROGRAM LABEL SHARDS [LAUNCHER...])
# The tests are NAME.Shard0 and on; LAUNCHER, when given, runs the program (a private display).
function (partiva_add_test_shards name program label shards)
    # A target's name as the command brings the cross build's emulator (Wine) in.
    set (command ${program})
    if (ARGN)
        set (command ${ARGN} $<TARGET_FILE:${program}>)
    endif ()
    math (EXPR lastShard "${shards} - 1")
    foreach (shard RANGE ${lastShard})
        add_test (NAME ${name}.Shard${shard} COMMAND ${command} --gtest_brief=1)
        set_tests_properties (${name}.Shard${shard} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
            TIMEOUT 600 LABELS ${label} COST 1000)
    endforeach ()
endfunction ()

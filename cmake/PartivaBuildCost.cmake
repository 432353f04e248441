# What the build spends on code that is neither tested nor shipped. The instrument compiles JUCE's
# modules, each as one very large unit, and the test programs link them from its shared code; the
# choices here keep CI within its time on small machines without touching the code that is tested
# or shipped.
# Source options come last on the command line, after the build type's flags and the -O3 of
# JUCE's recommended flags, so they win.

# The translation units of the named JUCE modules, of every module when none is named: the
# installed ones and those of the patched copies (PartivaJucePatches), which are JUCE's all the same.
function (partiva_juce_module_units output)
    set (modules ${ARGN})
    if (NOT modules)
        set (modules *)
    endif ()
    set (units)
    foreach (module ${modules})
        file (GLOB moduleUnits ${JUCE_MODULES_DIR}/${module}/juce_*.cpp ${PARTIVA_JUCE_PATCHED_DIR}/${module}/juce_*.cpp)
        list (APPEND units ${moduleUnits})
    endforeach ()
    set (${output} ${units} PARENT_SCOPE)
endfunction ()

# Most of the time of a source that uses JUCE goes into JUCE's headers. The project's own sources
# therefore compile in batches of 16, one unity source each, which read those headers once
# (PARTIVA_UNITY_BUILD=OFF compiles them one by one, for quicker rebuilds of a single file).
option (PARTIVA_UNITY_BUILD "Compile the project's own sources in batches" ON)

function (partiva_compile_in_batches target)
    if (PARTIVA_UNITY_BUILD)
        set_target_properties (${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif ()
endfunction ()

# A target that compiles JUCE's module units beside the project's own sources: the own sources
# with the project's warnings and in batches, the module units apart and quiet.
function (partiva_compile_own_sources_in_batches target)
    partiva_set_warnings (${target})
    partiva_compile_in_batches (${target})
    partiva_juce_module_units (juceUnits)
    get_target_property (directory ${target} SOURCE_DIR)
    # A unit with options of its own never joins a batch.
    set_property (SOURCE ${juceUnits} DIRECTORY ${directory} APPEND PROPERTY COMPILE_OPTIONS -w)
endfunction ()

# Test programs build without optimisation and in batches: the code under test is compiled in
# source/ and keeps its full optimisation, while the programs around it compile markedly faster
# (a third less time than at -O1 with GCC, nearly three times less with clang under
# AddressSanitizer). A program much of whose work is its own (PARTIVA_TEST_DOES_OWN_WORK, as the
# engine's reference model is) builds at -O1. Runs deferred, once every test program of the folders
# exists. Linked after every other library, so that the level comes after the -O3 of JUCE's
# recommended flags.
add_library (partiva_test_program_options INTERFACE)
target_compile_options (partiva_test_program_options INTERFACE -O0)
add_library (partiva_busy_test_program_options INTERFACE)
target_compile_options (partiva_busy_test_program_options INTERFACE -O1)

function (partiva_build_test_programs_lighter)
    foreach (directory ${ARGN})
        get_property (targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach (target ${targets})
            get_target_property (type ${target} TYPE)
            if (NOT type STREQUAL "EXECUTABLE")
                continue ()
            endif ()
            get_target_property (ownWork ${target} PARTIVA_TEST_DOES_OWN_WORK)
            if (ownWork)
                target_link_libraries (${target} PRIVATE partiva_busy_test_program_options)
            else ()
                target_link_libraries (${target} PRIVATE partiva_test_program_options)
            endif ()
            partiva_compile_in_batches (${target})
        endforeach ()
    endforeach ()
endfunction ()

# Sanitizer and fuzzing builds compile JUCE's drawing, widget, device and audio-file modules
# without instrumentation, at -O1 and without debug information: those builds check the
# instrument's own code and the JUCE code its state and threads go through (core, events, data
# structures, audio basics and audio processors, which stay instrumented). Instrumented, these
# modules would take longer to compile than everything else together.
function (partiva_compile_unchecked_juce_modules_plainly target)
    if (NOT PARTIVA_SANITIZE AND NOT PARTIVA_BUILD_FUZZERS)
        return ()
    endif ()
    partiva_juce_module_units (units
        juce_graphics juce_gui_basics juce_gui_extra juce_audio_devices juce_audio_formats
        juce_audio_utils)
    get_target_property (directory ${target} SOURCE_DIR)
    set_property (SOURCE ${units} DIRECTORY ${directory} APPEND PROPERTY COMPILE_OPTIONS
        -O1 -g0 -fno-sanitize=all)
endfunction ()

# In release builds JUCE's widget modules compile at -O2 rather than the -O3 of JUCE's recommended
# flags: they run no inner loops that -O3 speeds up (the text editors' work on long texts runs
# fewer instructions at -O2), and juce_gui_basics, the largest unit of the build, compiles in
# two thirds of the time.
function (partiva_compile_juce_widgets_at_o2 target)
    if (NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR PARTIVA_SANITIZE OR PARTIVA_BUILD_FUZZERS)
        return ()
    endif ()
    partiva_juce_module_units (units juce_gui_basics juce_gui_extra)
    get_target_property (directory ${target} SOURCE_DIR)
    set_property (SOURCE ${units} DIRECTORY ${directory} APPEND PROPERTY COMPILE_OPTIONS -O2)
endfunction ()

# What the build spends on code that is neither tested nor shipped. Every program that uses JUCE
# compiles its modules again, each as one very large unit; the two choices here keep CI within its
# time on small machines without touching the code that is tested or shipped.
# Source options come last on the command line, after the build type's flags and the -O3 of
# JUCE's recommended flags, so they win.

# The translation units of the named JUCE modules.
function (partiva_juce_module_units output)
    set (units)
    foreach (module ${ARGN})
        file (GLOB moduleUnits ${JUCE_MODULES_DIR}/${module}/${module}*.cpp)
        list (APPEND units ${moduleUnits})
    endforeach ()
    set (${output} ${units} PARENT_SCOPE)
endfunction ()

# Test programs build with -O1: the code under test is compiled in source/ and keeps its full
# optimisation, while the programs around it (the VST3 host test's own copy of JUCE above all)
# compile markedly faster. Runs deferred, once every test program of the folders exists.
function (partiva_build_test_programs_lighter)
    partiva_juce_module_units (juceUnits
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics juce_audio_processors)
    foreach (directory ${ARGN})
        set (sources)
        get_property (targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach (target ${targets})
            get_target_property (type ${target} TYPE)
            if (type STREQUAL "EXECUTABLE")
                get_target_property (targetSources ${target} SOURCES)
                list (APPEND sources ${targetSources})
            endif ()
        endforeach ()
        # Only a host test program compiles JUCE itself; the rest link the shared code.
        list (APPEND sources ${juceUnits})
        if (sources)
            set_property (SOURCE ${sources} DIRECTORY ${directory} APPEND PROPERTY COMPILE_OPTIONS -O1)
        endif ()
    endforeach ()
endfunction ()

# Sanitizer and fuzzing builds compile JUCE's drawing, device and audio-file modules without
# instrumentation, at -O1 and without debug information: nothing those builds check runs in them
# (no window opens and no device or audio file is used), and instrumented they would take longer
# to compile than everything else together. The modules the instrument does run (core, events,
# data structures, audio basics, audio processors) stay instrumented.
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

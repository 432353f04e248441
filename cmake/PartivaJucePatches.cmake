# Faults of Debian's JUCE modules that reach the deliverables, mended in a patched copy of the
# module in the build tree (never in the installed modules). Each patch in juce-patches/ says
# what it mends; a patch that no longer applies exactly stops the configure, so a JUCE update
# cannot drop a fix unnoticed.

# The VST3 wrapper crashes the host on a state whose private-data size is damaged
# (juce-patches/vst3-private-data-size.patch); Partiva_VST3 compiles its wrapper from the copy.
function (partiva_patch_juce_vst3_wrapper)
    set (module juce_audio_plugin_client)
    set (wrapper VST3/juce_VST3_Wrapper.cpp)
    set (patchFile ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/vst3-private-data-size.patch)
    set (original ${JUCE_MODULES_DIR}/${module})
    set (copyRoot ${CMAKE_BINARY_DIR}/juce-patched)
    set (staging ${CMAKE_BINARY_DIR}/juce-patch-staging)

    find_program (PARTIVA_PATCH_PROGRAM patch REQUIRED)
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patchFile} ${original}/${wrapper})

    # Debian ships the sources with CRLF line ends; the patch is kept with LF ones.
    file (REMOVE_RECURSE ${staging})
    file (READ ${original}/${wrapper} text)
    string (REPLACE "\r\n" "\n" text "${text}")
    file (WRITE ${staging}/${module}/${wrapper} "${text}")

    execute_process (
        COMMAND ${PARTIVA_PATCH_PROGRAM} --batch --forward --fuzz=0 --no-backup-if-mismatch -p1 -i ${patchFile}
        WORKING_DIRECTORY ${staging}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if (NOT result EQUAL 0)
        message (FATAL_ERROR "${patchFile} no longer applies to ${original}/${wrapper}:\n${output}")
    endif ()

    # The rest of the module as it is; the patched file is written only when it changed, so a
    # reconfigure does not rebuild the wrapper.
    file (COPY ${original} DESTINATION ${copyRoot} PATTERN juce_VST3_Wrapper.cpp EXCLUDE)
    configure_file (${staging}/${module}/${wrapper} ${copyRoot}/${module}/${wrapper} COPYONLY)
    file (REMOVE_RECURSE ${staging})

    get_target_property (sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set (copiedSources)

    foreach (source ${sources})
        string (FIND "${source}" "${original}/" position)
        if (position EQUAL 0)
            string (REPLACE "${original}/" "${copyRoot}/${module}/" source "${source}")
        endif ()
        list (APPEND copiedSources "${source}")
    endforeach ()

    if (NOT "${copyRoot}/${module}/juce_audio_plugin_client_VST3.cpp" IN_LIST copiedSources)
        message (FATAL_ERROR "juce_audio_plugin_client_VST3 does not compile ${original}/juce_audio_plugin_client_VST3.cpp")
    endif ()

    set_property (TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${copiedSources})
endfunction ()

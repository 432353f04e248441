# Faults of Debian's JUCE modules that reach the deliverables, mended in a patched copy of the
# module in the build tree (never in the installed modules). Each patch in juce-patches/ says
# what it mends; a patch that no longer applies exactly stops the configure, so a JUCE update
# cannot drop a fix unnoticed.

# Copies JUCE's module to <build>/juce-patched/, applies the patches to the copy (each names its
# files as a/<module>/<path>) and lets target, the JUCE target that compiles the module's sources,
# compile the copy instead. Headers stay the installed ones, so a patch changes only sources.
function (partiva_patch_juce_module target module)
    set (original ${JUCE_MODULES_DIR}/${module})
    set (copyRoot ${CMAKE_BINARY_DIR}/juce-patched)
    set (staging ${CMAKE_BINARY_DIR}/juce-patch-staging)

    find_program (PARTIVA_PATCH_PROGRAM patch REQUIRED)
    file (REMOVE_RECURSE ${staging})

    # The files the patches touch, read from their "+++ b/..." lines.
    set (patchedFiles)
    foreach (patchFile ${ARGN})
        file (STRINGS ${patchFile} targets REGEX "^\\+\\+\\+ b/")
        foreach (line ${targets})
            string (REGEX REPLACE "^\\+\\+\\+ b/${module}/([^\t ]+).*$" "\\1" file "${line}")
            if (file STREQUAL line)
                message (FATAL_ERROR "${patchFile} patches a file outside ${module}: ${line}")
            endif ()
            list (APPEND patchedFiles ${file})
        endforeach ()
        set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patchFile})
    endforeach ()
    list (REMOVE_DUPLICATES patchedFiles)

    # Debian ships the sources with CRLF line ends; the patches are kept with LF ones.
    set (excludes)
    foreach (file ${patchedFiles})
        set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${original}/${file})
        file (READ ${original}/${file} text)
        string (REPLACE "\r\n" "\n" text "${text}")
        file (WRITE ${staging}/${module}/${file} "${text}")
        get_filename_component (name ${file} NAME)
        list (APPEND excludes PATTERN ${name} EXCLUDE)
    endforeach ()

    foreach (patchFile ${ARGN})
        execute_process (
            COMMAND ${PARTIVA_PATCH_PROGRAM} --batch --forward --fuzz=0 --no-backup-if-mismatch -p1 -i ${patchFile}
            WORKING_DIRECTORY ${staging}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if (NOT result EQUAL 0)
            message (FATAL_ERROR "${patchFile} no longer applies to ${original}:\n${output}")
        endif ()
    endforeach ()

    # The rest of the module as it is; a patched file is written only when it changed, so a
    # reconfigure does not rebuild the module.
    file (COPY ${original} DESTINATION ${copyRoot} ${excludes})
    foreach (file ${patchedFiles})
        configure_file (${staging}/${module}/${file} ${copyRoot}/${module}/${file} COPYONLY)
    endforeach ()
    file (REMOVE_RECURSE ${staging})

    get_target_property (sources ${target} INTERFACE_SOURCES)
    set (copiedSources)
    set (redirected FALSE)

    foreach (source ${sources})
        string (FIND "${source}" "${original}/" position)
        if (position EQUAL 0 AND source MATCHES "\\.(cpp|mm|c)$")
            string (REPLACE "${original}/" "${copyRoot}/${module}/" source "${source}")
            set (redirected TRUE)
        endif ()
        list (APPEND copiedSources "${source}")
    endforeach ()

    if (NOT redirected)
        message (FATAL_ERROR "${target} compiles no source of ${original}")
    endif ()

    set_property (TARGET ${target} PROPERTY INTERFACE_SOURCES ${copiedSources})
endfunction ()

function (partiva_patch_juce)
    set (patches ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches)

    # The VST3 wrapper crashes the host on a state whose private-data size is damaged.
    partiva_patch_juce_module (juce_audio_plugin_client_VST3 juce_audio_plugin_client
        ${patches}/vst3-private-data-size.patch)

    # The text editor (the wrapped script editor) spent time on long words and long texts that
    # grew with the square of their length, and walked the whole text several times a key.
    partiva_patch_juce_module (juce_gui_basics juce_gui_basics ${patches}/text-editor-long-texts.patch)

    # The code editor read and drew long lines again for every resize and every paint.
    partiva_patch_juce_module (juce_gui_extra juce_gui_extra ${patches}/code-editor-long-lines.patch)
endfunction ()

# Faults of Debian's JUCE modules that reach the deliverables, mended in a patched copy of the
# module in the build tree (never in the installed modules). Each patch in juce-patches/ says
# what it mends; a patch that no longer applies exactly stops the configure, so a JUCE update
# cannot drop a fix unnoticed.

# The folder that holds the patched module copies; PartivaBuildCost treats their units as JUCE's.
set (PARTIVA_JUCE_PATCHED_DIR ${CMAKE_BINARY_DIR}/juce-patched)

# One module: its patches (files of juce-patches/, applied in the order given, each with paths
# "a/<module>/..." and "b/<module>/...") go into one copy of the module, and the JUCE targets named
# after TARGETS compile that copy's units instead of the installed ones. Every patch of a module
# belongs in its one call.
#   partiva_patch_juce_module (<module> TARGETS <target>... PATCHES <patch>...)
function (partiva_patch_juce_module module)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "" "TARGETS;PATCHES")
    set (original ${JUCE_MODULES_DIR}/${module})
    set (copy ${PARTIVA_JUCE_PATCHED_DIR}/${module})
    set (staging ${CMAKE_BINARY_DIR}/juce-patch-staging)

    find_program (PARTIVA_PATCH_PROGRAM patch REQUIRED)

    # The module's files that the patches change, read from their "+++ b/<module>/..." lines.
    set (patchFiles)
    set (changedFiles)
    foreach (patch ${arg_PATCHES})
        set (patchFile ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/${patch})
        list (APPEND patchFiles ${patchFile})
        file (STRINGS ${patchFile} targetLines REGEX "^\\+\\+\\+ b/")
        foreach (line ${targetLines})
            if (NOT line MATCHES "^\\+\\+\\+ b/${module}/([^\t ]+)")
                message (FATAL_ERROR "${patchFile} changes a file outside ${module}: ${line}")
            endif ()
            list (APPEND changedFiles ${CMAKE_MATCH_1})
        endforeach ()
    endforeach ()
    list (REMOVE_DUPLICATES changedFiles)

    if (NOT changedFiles)
        message (FATAL_ERROR "No patch of ${module} changes a file: ${arg_PATCHES}")
    endif ()

    # Debian ships the sources with CRLF line ends; the patches are kept with LF ones.
    file (REMOVE_RECURSE ${staging})
    foreach (changed ${changedFiles})
        set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${original}/${changed})
        file (READ ${original}/${changed} text)
        string (REPLACE "\r\n" "\n" text "${text}")
        file (WRITE ${staging}/${module}/${changed} "${text}")
    endforeach ()
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patchFiles})

    foreach (patchFile ${patchFiles})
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

    # A file that an earlier configure patched and no patch changes now goes back to the original
    # with a new time: file (COPY) would keep the original's older time, and the build would go on
    # using the objects compiled from the patched text.
    set (patchedList ${copy}/.partiva-patched-files)
    set (unpatchedFiles)
    set (excluded)
    if (EXISTS ${patchedList})
        file (STRINGS ${patchedList} unpatchedFiles)
        list (REMOVE_ITEM unpatchedFiles ${changedFiles})
    endif ()
    foreach (written ${changedFiles} ${unpatchedFiles})
        string (REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "/${module}/${written}")
        list (APPEND excluded REGEX "${pattern}$" EXCLUDE)
    endforeach ()

    # The rest of the module as it is; a patched file is written only when it changed, so a
    # reconfigure rebuilds nothing.
    file (COPY ${original} DESTINATION ${PARTIVA_JUCE_PATCHED_DIR} ${excluded})
    foreach (changed ${changedFiles})
        configure_file (${staging}/${module}/${changed} ${copy}/${changed} COPYONLY)
    endforeach ()
    foreach (unpatched ${unpatchedFiles})
        configure_file (${original}/${unpatched} ${copy}/${unpatched} COPYONLY)
    endforeach ()
    string (REPLACE ";" "\n" patchedText "${changedFiles}")
    file (WRITE ${patchedList} "${patchedText}\n")
    file (REMOVE_RECURSE ${staging})

    foreach (target ${arg_TARGETS})
        get_target_property (sources ${target} INTERFACE_SOURCES)
        set (copiedSources)
        set (copiedAny FALSE)

        foreach (source ${sources})
            string (FIND "${source}" "${original}/" position)
            if (position EQUAL 0)
                string (REPLACE "${original}/" "${copy}/" source "${source}")
                set (copiedAny TRUE)
            endif ()
            list (APPEND copiedSources "${source}")
        endforeach ()

        if (NOT copiedAny)
            message (FATAL_ERROR "${target} compiles no unit of ${original}")
        endif ()

        set_property (TARGET ${target} PROPERTY INTERFACE_SOURCES ${copiedSources})
    endforeach ()
endfunction ()

function (partiva_patch_juce)
    # The VST3 wrapper crashes the host on a state whose private-data size is damaged, and
    # freezes Ardour 7.3 by calling back into it while it loads a state under its lock.
    partiva_patch_juce_module (juce_audio_plugin_client
        TARGETS juce_audio_plugin_client_VST3
        PATCHES vst3-private-data-size.patch vst3-state-restart-after-ardour-lock.patch)

    # The Windows build's text put the glyphs after a character beyond the BMP, or one the font
    # lacks, on the wrong characters or a place to the left.
    partiva_patch_juce_module (juce_graphics
        TARGETS juce_graphics
        PATCHES win32-glyph-for-each-character.patch)

    # A window's late focus event takes the keyboard focus from the component a click gave it to;
    # under Wine, a Windows window never repaints after its first picture. An idle window wakes
    # the message thread needlessly: on Linux at the display's refresh rate, at 10 to 50 Hz for
    # the mouse poll while the mouse is still outside the program's windows, for every text
    # field's hidden caret, for the tooltip window while the mouse is elsewhere, and with a round
    # trip to the X server at every isShowing() of one of its components. A window closed soon
    # after its first paint removes its shared-memory image before the X server attached it, and
    # the server's error ends a process that keeps Xlib's handler. A window event that Xlib read
    # along with the answer to a request waited unhandled until another came. The text editor (the
    # wrapped script editor) split a long word into rows in time that grew with the square of its
    # length and counted a word's characters in 16 bits.
    partiva_patch_juce_module (juce_gui_basics
        TARGETS juce_gui_basics
        PATCHES focus-gain-keeps-clicked-focus.patch win32-repaint-without-vblank-wait.patch
                linux-vblank-timer-only-while-needed.patch linux-events-read-ahead-handed-on.patch
                desktop-mouse-poll-rests-when-still.patch
                caret-blinks-only-with-focus.patch tooltip-timer-stops-away-from-windows.patch
                linux-minimised-state-read-once.patch xshm-image-synced-before-removal.patch
                text-editor-long-texts.patch)

    # The code editor drew a long line from its start and read its tokens again for every resize,
    # and a hidden one read every change of its document.
    partiva_patch_juce_module (juce_gui_extra
        TARGETS juce_gui_extra
        PATCHES code-editor-long-lines.patch)
endfunction ()

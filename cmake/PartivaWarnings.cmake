# Warnings for the project's own targets (not for JUCE's module sources).
function (partiva_set_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra -Wshadow=local -Wno-unused-parameter)
endfunction ()

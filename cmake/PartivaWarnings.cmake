# Warnings for the project's own targets (not for JUCE's module sources).
function (partiva_set_warnings target)
    target_compile_options (${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
        $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
endfunction ()

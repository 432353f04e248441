# Warnings for the project's own code (not for JUCE's module sources).
set (PARTIVA_WARNING_OPTIONS -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

function (partiva_set_warnings target)
    target_compile_options (${target} PRIVATE ${PARTIVA_WARNING_OPTIONS})
endfunction ()

# The project's own sources in a target that also compiles JUCE's module sources.
function (partiva_set_source_warnings)
    set_property (SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${PARTIVA_WARNING_OPTIONS})
endfunction ()

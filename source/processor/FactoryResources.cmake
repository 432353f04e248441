# The factory preset scripts, embedded into both deliverables as a resource table.
# juceaide names each resource after its file ("Glass Bells.partiva-py" becomes
# Glass_Bells_partivapy) and looks names up by their 31-multiplier hash.
set (PARTIVA_FACTORY_PRESET_FILES
    ${PARTIVA_PRESETS_DIR}/Default.partiva-py
    ${PARTIVA_PRESETS_DIR}/Droop.partiva-py
    "${PARTIVA_PRESETS_DIR}/Glass Bells.partiva-py"
    "${PARTIVA_PRESETS_DIR}/Slow Bloom.partiva-py")

juce_add_binary_data (PartivaFactoryResources
    NAMESPACE PartivaFactoryResources
    HEADER_NAME PartivaFactoryResources.h
    SOURCES ${PARTIVA_FACTORY_PRESET_FILES})

# The generated sources depend only on the list of files, so an edited script would not be
# embedded again; re-configuring rewrites that list and regenerates the table.
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PARTIVA_FACTORY_PRESET_FILES})

target_link_libraries (Partiva PRIVATE PartivaFactoryResources)

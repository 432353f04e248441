#include "processor/FactoryPresets.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace partiva
{
namespace
{

TEST (ProgramName, TheSingleProgramIsNamedAfterThePatchANewInstanceStartsWith)
{
    auto processor = std::make_unique<Processor>();
    ASSERT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0).toStdString(), "Default");

    // The name a host lists must lead to the factory preset that a new instance applies.
    const auto& presets = factoryPresets();
    EXPECT_TRUE (std::any_of (presets.begin(), presets.end(),
                              [&] (const FactoryPreset& preset) { return preset.name == processor->getProgramName (0); }));

    processor->changeProgramName (0, "Other");
    EXPECT_EQ (processor->getProgramName (0).toStdString(), "Default");

    for (const int missing : { -1, 1 })
        EXPECT_EQ (processor->getProgramName (missing).toStdString(), "") << missing;
}

} // namespace
} // namespace partiva

#include "ComponentTestSupport.h"

#include "editor/Fonts.h"

namespace partiva::test
{

TEST (Fonts, CodeStaysMonospacedWhereConsolasIsMissing)
{
    const auto font = codeFont (14.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("iiii"), font.getStringWidthFloat ("WWWW"));
}

TEST (Fonts, InterfaceFontKeepsHeightAndStyle)
{
    const auto title = uiFont (33.0f, juce::Font::bold);
    EXPECT_FLOAT_EQ (title.getHeight(), 33.0f);
    EXPECT_TRUE (title.isBold());
    EXPECT_GT (title.getStringWidthFloat ("Partiva"), 0.0f);

    const auto label = uiFont (13.0f);
    EXPECT_FALSE (label.isBold());
    EXPECT_FALSE (label.isItalic());
}

} // namespace partiva::test

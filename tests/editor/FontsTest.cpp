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

TEST (Fonts, CodeGivesEachCharacterItsOwnGlyphAndCell)
{
    // Letters between characters of two, three and four bytes (one beyond the BMP) and one that
    // no code typeface has a glyph for: each character takes one glyph and one cell, so that the
    // code editor draws every character at its column and each letter with its own glyph.
    const auto font = codeFont (14.0f);
    const auto cell = font.getStringWidthFloat ("0");
    const juce::String text (juce::CharPointer_UTF8 ("a\xc3\xa9" "b\xe2\x82\xac" "c\xf0\x9d\x84\x9e" "d\xe4\xb8\x80" "e"));
    ASSERT_EQ (text.length(), 9);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), text.length());
    ASSERT_EQ (offsets.size(), text.length() + 1);

    for (int i = 0; i <= text.length(); ++i)
        EXPECT_NEAR (offsets[i], (float) i * cell, 0.01f) << "before character " << i;

    EXPECT_NEAR (font.getStringWidthFloat (text), (float) text.length() * cell, 0.01f);

    for (int i = 0; i < text.length(); i += 2)
    {
        juce::Array<int> alone;
        juce::Array<float> unused;
        font.getGlyphPositions (text.substring (i, i + 1), alone, unused);
        ASSERT_EQ (alone.size(), 1);
        EXPECT_EQ (glyphs[i], alone[0]) << "letter " << text.substring (i, i + 1);
    }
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

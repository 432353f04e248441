/*
 * Tests the editor's styling helpers by checking the properties they set on labels and text
 * editors and the pixels that drawPanel paints into an ARGB image. The panel tests count any
 * painted pixel outside the given area to check that drawing stays within it, including for
 * zero-sized and one-pixel-thin areas. The text-editor tests paint the component with the project
 * Look and check edge and inner pixel colours, focused and unfocused.
 */
#include "ComponentTestSupport.h"

#include "editor/Fonts.h"
#include "editor/Look.h"
#include "editor/Palette.h"
#include "editor/PanelStyle.h"

namespace partiva::test
{
namespace
{

// Counts text-change callbacks, so the test can check that styleLabel sets the text without
// notifying listeners.
struct LabelChangeCounter : juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override { ++changes; }
    int changes = 0;
};

TEST (PanelStyle, StyleLabelSetsTextColourFontAndNoBorderWithoutNotifying)
{
    juce::Label label;
    // A 5 px border and a bold 30 pt font are set first so the test shows that styleLabel replaces
    // them.
    label.setBorderSize (juce::BorderSize<int> (5));
    label.setFont (juce::Font (30.0f, juce::Font::bold));
    LabelChangeCounter counter;
    label.addListener (&counter);

    styleLabel (label, "Shared waveforms", palette::text, 15.0f);

    EXPECT_EQ (label.getText(), "Shared waveforms");
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), palette::text.getARGB());
    EXPECT_TRUE (label.isColourSpecified (juce::Label::textColourId));
    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));

    const auto font = label.getFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FALSE (font.isItalic());
    // The typeface must match uiFont at the same height.
    EXPECT_EQ (font.getTypefaceName(), uiFont (15.0f).getTypefaceName());
    // The counter is destroyed before the label, so it is detached here.
    label.removeListener (&counter);
}

//==============================================================================
juce::Image paintPanel (juce::Rectangle<int> area, int imageWidth = 120, int imageHeight = 80)
{
    // The image is cleared to transparent, so any pixel with nonzero alpha was painted by
    // drawPanel.
    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    drawPanel (g, area);
    return image;
}

// Counts pixels outside area that have any alpha; for area (10, 10, 100, 60) the inside spans x 10
// to 109 and y 10 to 69.
int paintedPixelsOutside (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! area.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                ++count;

    return count;
}

TEST (PanelStyle, PanelIsFilledAndOutlinedInsideItsAreaWithRoundedCorners)
{
    const juce::Rectangle<int> area (10, 10, 100, 60);
    const auto image = paintPanel (area);
    saveScreenshot (image, "panel");

    EXPECT_TRUE (hasColour (image, 60, 40, palette::panel));

    // The 1 px outline lies on the area's outermost pixels along the straight edges.
    EXPECT_TRUE (hasColour (image, 10, 40, palette::outline));
    // The right edge sits at 10 + 100 - 1 = 109, and the bottom edge at 10 + 60 - 1 = 69.
    EXPECT_TRUE (hasColour (image, 109, 40, palette::outline));
    EXPECT_TRUE (hasColour (image, 60, 10, palette::outline));
    EXPECT_TRUE (hasColour (image, 60, 69, palette::outline));
    // One pixel in from the outline the fill colour shows.
    EXPECT_TRUE (hasColour (image, 11, 40, palette::panel));

    // A corner radius of 10 leaves the area's corner pixels empty.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (109, 69).getAlpha(), 0);
    EXPECT_EQ (paintedPixelsOutside (image, area), 0);
}

TEST (PanelStyle, DegeneratePanelsStayWithinTheirArea)
{
    // A one-pixel column, a one-pixel row and an empty area.
    const juce::Rectangle<int> cases[] = { { 20, 20, 1, 30 }, { 20, 20, 30, 1 }, { 20, 20, 0, 0 } };

    for (const auto& area : cases)
    {
        SCOPED_TRACE (area.toString());
        const auto image = paintPanel (area);
        EXPECT_EQ (paintedPixelsOutside (image, area), 0);
    }

    // A 1 px wide panel collapses to a line of width 0 on its one column.
    const auto line = paintPanel ({ 20, 20, 1, 30 });
    // The middle of the column must still be painted, so the thin panel is not dropped entirely.
    EXPECT_GT (line.getPixelAt (20, 35).getAlpha(), 0);
}

//==============================================================================
TEST (PanelStyle, StyledTextEditorShowsNoOutlineFocusedOrNot)
{
    Look look;

    // A styled editor's outline pixels must match the background in both focus states, while an
    // unstyled one shows the outline colour, or the accent when focused.
    const struct
    {
        const char* name;
        bool styled;
        bool focused;
        juce::Colour outline;
    } cases[] = {
        { "styled", true, false, palette::background },
        { "styled, focused", true, true, palette::background },
        { "unstyled", false, false, palette::outline },
        { "unstyled, focused", false, true, palette::accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextEditor editor;
        editor.setLookAndFeel (&look);
        editor.setBounds (0, 0, 200, 40);

        if (c.styled)
            styleTextEditor (editor);

        FocusWindow host (editor);

        if (c.focused)
        {
            ASSERT_TRUE (takeKeyboardFocus (editor));
        }

        const auto image = paintToImage (editor);
        // Samples the left edge and the top edge for the outline, then a point well inside for the
        // background.
        EXPECT_TRUE (hasColour (image, 0, 20, c.outline));
        EXPECT_TRUE (hasColour (image, 100, 0, c.outline));
        EXPECT_TRUE (hasColour (image, 100, 20, palette::background));
        // Detaches the look before the editor is destroyed at the end of the iteration.
        editor.setLookAndFeel (nullptr);
    }
}

TEST (PanelStyle, StyledTextEditorSelectsInTranslucentSecondaryAccent)
{
    juce::TextEditor editor;
    styleTextEditor (editor);

    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId).getARGB(), palette::text.getARGB());
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightedTextColourId).getARGB(), palette::text.getARGB());

    const auto selection = editor.findColour (juce::TextEditor::highlightColourId);
    EXPECT_EQ (selection.withAlpha ((juce::uint8) 255).getARGB(), palette::secondaryAccent.getARGB());
    // Half an 8-bit step of tolerance around 0.25 only admits alpha 64 of 255 (0.2510), not 63
    // (0.2471).
    EXPECT_NEAR (selection.getFloatAlpha(), 0.25f, 0.5f / 255.0f);
}

} // namespace
} // namespace partiva::test

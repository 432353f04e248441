/*
 * Paints a CodeViewButton off-screen in each mix of toggle state and interaction state and checks
 * pixels of the image. The marks inside the border must show only the toggle state. The face
 * colour must follow hover and press, the border colour must follow focus, and the text must never
 * be drawn. paintButton builds a fresh button for every image, so no state carries over between
 * cases. The at-rest image of each toggle state is the reference that every other state's marks
 * must match.
 */
#include "ComponentTestSupport.h"

#include "editor/CodeViewButton.h"
#include "editor/Palette.h"

namespace partiva::test
{
namespace
{

// A 40 x 24 button: centre (20, 12). The marks are lines 1.4 px thick on whole coordinates, so
// each covers two pixel rows or columns partly; a marked pixel is one much brighter than the face.
constexpr int buttonWidth = 40;
constexpr int buttonHeight = 24;
constexpr juce::Point<int> faceProbe { 20, 12 };
constexpr juce::Point<int> borderProbe { 0, 12 };

bool isMarked (const juce::Image& image, int x, int y)
{
    // A pixel counts as marked once its perceived brightness passes 0.4, so the face must stay
    // under that in every state for the mask comparisons to hold.
    return image.getPixelAt (x, y).getPerceivedBrightness() > 0.4f;
}

// The interior, inside the border: where the marks may be.
std::vector<bool> markMask (const juce::Image& image)
{
    std::vector<bool> mask;
    // Two pixels are skipped on each side so that a border recoloured by focus cannot change the
    // mask; 40 x 24 gives 36 x 20 = 720 entries, row by row.
    for (int y = 2; y < buttonHeight - 2; ++y)
        for (int x = 2; x < buttonWidth - 2; ++x)
            mask.push_back (isMarked (image, x, y));

    return mask;
}

struct ButtonState
{
    const char* name;
    juce::Button::ButtonState state;
    bool focused;
};

// The first entry is the at-rest reference that the tests below use on their own.
const ButtonState buttonStates[] = {
    { "at rest", juce::Button::buttonNormal, false },
    { "hovered", juce::Button::buttonOver, false },
    { "pressed", juce::Button::buttonDown, false },
    { "focused", juce::Button::buttonNormal, true },
    { "focused and pressed", juce::Button::buttonDown, true },
};

juce::Image paintButton (bool toggled, const ButtonState& state, const juce::String& text = {})
{
    CodeViewButton button;
    button.setButtonText (text);
    button.setSize (buttonWidth, buttonHeight);
    button.setToggleState (toggled, juce::dontSendNotification);
    // The window lets the button take keyboard focus and lives until the image is painted, since
    // it is destroyed when the function returns.
    FocusWindow window (button);

    if (state.focused)
    {
        // EXPECT rather than ASSERT: a refused focus is reported, but the image is still painted
        // and compared.
        EXPECT_TRUE (takeKeyboardFocus (button));
    }

    button.setState (state.state);
    return paintToImage (button);
}

TEST (CodeViewButton, MarksShowTheToggleStateOnlyAsExpandOrCollapse)
{
    const struct
    {
        bool toggled;
        juce::Point<int> marked[4];
        juce::Point<int> unmarked[4];
    } cases[] = {
        // Off: corners 7 px out with legs running back in, e.g. (13, 5) to (17, 5).
        { false, { { 14, 4 }, { 25, 4 }, { 14, 19 }, { 25, 19 } }, { { 14, 8 }, { 25, 8 }, { 14, 15 }, { 25, 15 } } },
        // On: corners 4 px out with legs running outward, e.g. (16, 8) to (12, 8).
        { true, { { 14, 8 }, { 25, 8 }, { 14, 15 }, { 25, 15 } }, { { 14, 4 }, { 25, 4 }, { 14, 19 }, { 25, 19 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toggled ? "on" : "off");
        const auto atRest = paintButton (c.toggled, buttonStates[0]);
        // The PNG is written only for a person to look at; no assertion reads it.
        saveScreenshot (atRest, c.toggled ? "code-view-button-on" : "code-view-button-off");

        for (const auto& p : c.marked)
            EXPECT_TRUE (isMarked (atRest, p.x, p.y)) << p.toString();

        for (const auto& p : c.unmarked)
            EXPECT_FALSE (isMarked (atRest, p.x, p.y)) << p.toString();

        EXPECT_FALSE (isMarked (atRest, faceProbe.x, faceProbe.y));

        for (const auto& state : buttonStates)
        {
            SCOPED_TRACE (state.name);
            // Every state, the at-rest one included, must mark exactly the same interior pixels,
            // so hover, press and focus may change colours but never the marks.
            EXPECT_EQ (markMask (paintButton (c.toggled, state)), markMask (atRest));
        }
    }
}

TEST (CodeViewButton, HoverAndPressChangeTheFaceFocusTheBorder)
{
    for (const auto toggled : { false, true })
    {
        for (const auto& state : buttonStates)
        {
            SCOPED_TRACE (juce::String (state.name) + (toggled ? ", on" : ", off"));
            const auto image = paintButton (toggled, state);
            // Hovered and pressed light the face, with or without focus; focus alone keeps the
            // panel colour.
            const auto lit = state.state != juce::Button::buttonNormal;
            EXPECT_TRUE (hasColour (image, faceProbe.x, faceProbe.y, lit ? palette::control : palette::panel));
            EXPECT_TRUE (hasColour (image, borderProbe.x, borderProbe.y, state.focused ? palette::accent : palette::outline));
        }
    }
}

TEST (CodeViewButton, NeverDrawsItsText)
{
    const auto withText = paintButton (false, buttonStates[0], "Show code only");
    const auto withoutText = paintButton (false, buttonStates[0]);

    // Identical images show that the text leaves no trace at all in the painting.
    EXPECT_TRUE (sameImages (withText, withoutText));
}

} // namespace
} // namespace partiva::test

#include "EditorTestRig.h"

#include <functional>

namespace partiva::test
{
namespace
{
// Stands in for a window's peer: it remembers the areas a component asks to have repainted, its
// children's included, and paints only those into an image that keeps everything else, as a
// screen does between repaints.
struct ScreenImage : juce::CachedComponentImage
{
    explicit ScreenImage (juce::Component& c) : component (c), image (paintToImage (c)) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { dirty = component.getLocalBounds(); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area); return true; }
    void releaseResources() override {}

    // A paint of the peer: what was asked for since the last one.
    void paintDirtyAreas()
    {
        if (dirty.isEmpty())
            return;

        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        component.paintEntireComponent (g, true);
        dirty.clear();
    }

    juce::Component& component;
    juce::Image image;
    juce::RectangleList<int> dirty;
};

juce::String longLines (int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << "# line " << i << ": " << juce::String::repeatedString ("a long comment about layers/ts ", 6) << "\n";
    return text;
}
} // namespace

TEST (ScriptCodeEditor, ReplacedLongLinesLeaveNothingBehindAtTheRightEdge)
{
    const struct
    {
        const char* change;
        int longLineCount;
        std::function<void (EditorRig&)> make;
    } cases[] = {
        // A preset loaded over a long script, its lines and the vertical scroll bar go.
        { "whole text replaced", 60, [] (EditorRig& rig) { rig.setScript ("layers = 2\n"); } },
        // Ctrl+A and typing while scrolled sideways, the text fitting the height all along.
        { "all selected and typed over", 3, [] (EditorRig& rig) {
              auto& code = Access::codeEditor (*rig.editor);
              code.selectAll();
              code.insertTextAtCaret ("x = 1\n");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        EditorRig rig;
        auto& code = Access::codeEditor (*rig.editor);
        rig.setScript (longLines (c.longLineCount));
        code.scrollToColumn (60);
        dispatchPendingMessages();

        auto* screen = new ScreenImage (code);
        code.setCachedComponentImage (screen); // owned by the code editor from here

        // The window paints when it likes: right after the change, and again after JUCE's
        // deferred rebuild of the lines.
        c.make (rig);
        screen->paintDirtyAreas();
        dispatchPendingMessages();
        screen->paintDirtyAreas();

        const auto expected = paintToImage (code);
        EXPECT_TRUE (sameImages (screen->image, expected));
        saveScreenshot (screen->image, juce::String ("code-editor-after-") + juce::String (c.change).replaceCharacter (' ', '-'));
        code.setCachedComponentImage (nullptr);
    }
}

} // namespace partiva::test

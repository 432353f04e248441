#include "host/HostWindow.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace partiva::test
{
namespace
{
struct FilledWindow : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};
} // namespace

// A window closed right after its first paint, as an alert answered at once: its image in shared
// memory goes with it before anything else has spoken to the X server. The server must still
// find the memory it was told to attach, or the error ends a plug-in whose host keeps Xlib's
// default handler (and this test program).
TEST (ShortLivedWindow, ClosingRightAfterTheFirstPaintGivesTheServerNoError)
{
    const auto errors = xErrorsDuring ([]
                                       {
                                           for (int i = 0; i < 20; ++i)
                                           {
                                               FilledWindow window;
                                               window.setBounds (100, 100, 240 + i, 120);
                                               window.addToDesktop (0);
                                               window.setVisible (true);

                                               if (auto* peer = window.getPeer())
                                                   peer->performAnyPendingRepaintsNow();
                                           }
                                       },
                                       300);

    EXPECT_EQ (errors, 0);
}

} // namespace partiva::test

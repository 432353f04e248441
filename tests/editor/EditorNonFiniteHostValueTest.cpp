#include "EditorTestRig.h"

#include "processor/HostValueRoads.h"
#include "processor/ParameterLayout.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

namespace partiva::test
{
namespace
{
constexpr int shownLayer = 2; // layer 3: the knobs follow the selected layer, not only the first

// A slider the editor shows and the parameter behind it.
struct ShownSlider
{
    juce::String id;
    std::function<ParameterSlider& (Editor&)> slider;
};

// Every slider with a parameter: the layer count, the output and the eight knobs.
std::vector<ShownSlider> shownSliders()
{
    std::vector<ShownSlider> sliders { { "layer_count", Access::layerCountSlider }, { "output", Access::outputSlider } };

    for (int k = 0; k < (int) layerControlOrder.size(); ++k)
        sliders.push_back ({ parameterId (layerControlOrder[(size_t) k], shownLayer),
                             [k] (Editor& e) -> ParameterSlider& { return Access::layerControl (e, k).slider; } });

    return sliders;
}

// Delivers what has been posted. A slider holding NaN posts a change message for ever (NaN is
// unequal to itself) and JUCE on Linux delivers what is posted meanwhile in the same turn, so the
// loop would never return: a message queued behind the pending ones gives such a slider a number,
// which ends the cycle. Returns how many sliders held NaN then, or -1 when that message never ran.
int deliverMessagesEndingNaNCycles (Editor& e)
{
    auto found = std::make_shared<int> (-1);
    std::vector<juce::Component::SafePointer<juce::Slider>> sliders;

    for (const auto& shown : shownSliders())
        sliders.emplace_back (&shown.slider (e));

    juce::MessageManager::callAsync ([found, sliders]
    {
        *found = 0;

        for (const auto& slider : sliders)
        {
            if (slider != nullptr && std::isnan (slider->getValue()))
            {
                ++*found;
                slider->setValue (0.0, juce::dontSendNotification);
            }
        }
    });

    dispatchPendingMessages();

    // Elsewhere than on Linux one pass can end before the message arrives (under Wine on a busy
    // machine, for one): wait a while longer for it.
    for (const auto end = juce::Time::getMillisecondCounter() + 10000;
         *found < 0 && juce::Time::getMillisecondCounter() < end;)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return *found;
}

float plainValueIn (const juce::MemoryBlock& state, const juce::String& id)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* parameters = xml != nullptr ? xml->getChildByName ("Parameters") : nullptr;
    const auto* entry = parameters != nullptr ? parameters->getChildByAttribute ("id", id) : nullptr;
    return entry != nullptr ? (float) entry->getStringAttribute ("value").getDoubleValue() : -12345.0f;
}

class EditorNonFiniteHostValueTest : public ::testing::TestWithParam<std::tuple<int, Road>>
{
};

// With the editor open, a value that is no finite number, by any road, leaves every slider with a
// number, lets the message loop drain, and the slider shows and the state saves what plays.
TEST_P (EditorNonFiniteHostValueTest, SliderShowsAndStateSavesWhatPlays)
{
    const auto shown = shownSliders()[(size_t) std::get<0> (GetParam())];
    const auto road = std::get<1> (GetParam());

    EditorRig rig;
    rig.showOnDesktop();
    auto& processor = *rig.processor;
    auto& e = *rig.editor;
    auto* parameter = processor.parameters.getParameter (shown.id);
    auto& slider = shown.slider (e);

    processor.parameters.getParameter ("layer_count")->setValueNotifyingHost (4.0f / 40.0f);
    Access::selectLayer (e, shownLayer);
    ASSERT_EQ (slider.parameter, parameter);

    for (auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (value);
        // Away from the default and the ends, so that the value moves the slider.
        parameter->setValueNotifyingHost (0.3f);
        ASSERT_EQ (deliverMessagesEndingNaNCycles (e), 0);

        setThroughRoad (processor, road, shown.id, value);
        EXPECT_EQ (deliverMessagesEndingNaNCycles (e), 0) << "a slider held NaN";
        rig.tick(); // the layer-count slider follows the count in force at the timer's refresh
        EXPECT_EQ (deliverMessagesEndingNaNCycles (e), 0) << "a slider held NaN";

        const auto expected = heldValue (processor, shown.id, value);
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getValue()), expected);

        if (shown.id == "layer_count")
            EXPECT_EQ (slider.getValue(), (double) processor.effectiveLayerCount());
        else
            EXPECT_EQ (slider.getValue(), (double) expected);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        EXPECT_EQ (plainValueIn (state, shown.id), expected);
    }
}

INSTANTIATE_TEST_SUITE_P (EverySliderEveryRoad, EditorNonFiniteHostValueTest,
                          ::testing::Combine (::testing::Range (0, (int) shownSliders().size()), ::testing::ValuesIn (everyRoad)),
                          [] (const auto& testInfo)
                          {
                              const auto id = shownSliders()[(size_t) std::get<0> (testInfo.param)].id.removeCharacters ("_");
                              return (id + "_" + roadName (std::get<1> (testInfo.param))).toStdString();
                          });

} // namespace
} // namespace partiva::test

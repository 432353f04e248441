#include "Editor.h"

namespace partiva
{

void Editor::installParameterMenu (ParameterSlider& slider)
{
    slider.onRightClick = [this, &slider] (const juce::MouseEvent& event) { showParameterMenu (slider, event); };
}

void Editor::showParameterMenu (ParameterSlider& slider, const juce::MouseEvent& event)
{
    if (slider.parameter == nullptr)
        return;

    // A host with its own parameter menu offers it, also for locked sliders.
    if (auto* context = getHostContext())
    {
        if (auto menu = context->getContextMenuForParameter (slider.parameter))
        {
            menu->showNativeMenu (event.getEventRelativeTo (this).getPosition());
            return;
        }
    }

    const auto click = event.getScreenPosition();
    makeParameterMenu (slider).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ click.x, click.y, 1, 1 }));
}

juce::PopupMenu Editor::makeParameterMenu (ParameterSlider& slider) const
{
    juce::PopupMenu::Item reset ("Reset to default");
    reset.setEnabled (! slider.locked);
    reset.setTicked (false);

    // The menu is shown without blocking; the slider may be gone when an item is chosen.
    reset.setAction ([target = juce::Component::SafePointer<ParameterSlider> (&slider)]
                     {
                         if (auto* s = target.getComponent())
                             s->resetToDefault();
                     });

    // A menu without a look of its own is drawn in JUCE's default one, not the editor's.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (std::move (reset));
    return menu;
}

} // namespace partiva

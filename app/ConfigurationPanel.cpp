/*
 * Builds the controls for the fine switch, the A/B choice and the mix slider, and wires each one's
 * callback to write one change to the model and then call onStateChanged, if it is set. showState
 * runs the other way: it copies a SessionState onto the controls with dontSendNotification, so
 * showing the state never fires those callbacks back into the model. The engine mode goes to the
 * model itself; the selection and the mix go to its session.
 */
#include "ConfigurationPanel.h"

ConfigurationPanel::ConfigurationPanel (AppModel& m) : model (m)
{
    fineButton.setComponentID ("fine");
    aButton.setComponentID ("A");
    bButton.setComponentID ("B");
    mixSlider.setComponentID ("mix");

    fineButton.setClickingTogglesState (true);
    fineButton.setTooltip ("Engine mode for A and B: fine (coherent partials, sharp attacks and true formants, at a higher "
                           "cost) or classic");
    fineButton.onClick = [this] {
        model.setEngineMode (fineButton.getToggleState() ? EngineMode::fine : EngineMode::classic);
        if (onStateChanged)
            onStateChanged();
    };
    for (auto* button : { &aButton, &bButton })
    {
        button->setClickingTogglesState (true);
        // A and B share radio group 11, so turning one on turns the other off; selected() handles
        // the order in which the two are told.
        button->setRadioGroupId (11);
        button->onClick = [this, button] { selected (*button); };
    }
    aButton.setTooltip ("Select 'A' configuration");
    bButton.setTooltip ("Select 'B' configuration");
    for (auto* button : { &fineButton, &aButton, &bButton })
    {
        // The keys go to the window's commands; a button holding the focus would take RETURN.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    mixSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // An interval of 0.0 makes the mix continuous between 0 and 1.
    mixSlider.setRange (0.0, 1.0, 0.0);
    mixSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 16);
    mixSlider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::cyan);
    mixSlider.setSliderSnapsToMousePosition (false);
    // A double-click puts the mix back at 0.0, the bottom of its range.
    mixSlider.setDoubleClickReturnValue (true, 0.0);
    mixSlider.setTooltip ("Mix A to B amount");
    mixSlider.onValueChange = [this] {
        model.session().setMix (mixSlider.getValue());
        if (onStateChanged)
            onStateChanged();
    };
    addAndMakeVisible (mixSlider);
    // The panel itself lets clicks pass through; only its child controls take them.
    setInterceptsMouseClicks (false, true);
}

void ConfigurationPanel::resized()
{
    auto area = getLocalBounds();
    auto modeColumn = area.removeFromLeft (80);
    // The 80-pixel column gives the switch its bottom 48-pixel row, shrunk by 10 on each side and
    // 5 above and below, so it is 60 x 38.
    fineButton.setBounds (modeColumn.removeFromBottom (switchRowHeight).reduced (10, 5));
    auto abColumn = area.removeFromLeft (30).reduced (0, 4);
    mixSlider.setBounds (area.removeFromLeft (70).reduced (0, 4));
    // B takes the lower half of the 30-pixel column and A the rest, so on an odd height A gets the
    // extra pixel; 80 + 30 + 70 adds up to the panel's width of 180.
    bButton.setBounds (abColumn.removeFromBottom (abColumn.getHeight() / 2));
    aButton.setBounds (abColumn);
}

void ConfigurationPanel::selected (juce::Button& button)
{
    // In their radio group the button turned off is told first, while the other is still
    // turning on: only the one that is on selects.
    if (! button.getToggleState())
        return;
    // A is configuration 0 and B is 1, the same indices showState reads from state.selected.
    model.session().select (&button == &aButton ? 0 : 1);
    if (onStateChanged)
        onStateChanged();
}

void ConfigurationPanel::showState (const SessionState& state)
{
    const auto quietly = juce::dontSendNotification;
    const bool fine = state.engineMode == EngineMode::fine;
    fineButton.setToggleState (fine, quietly);
    // Off, the switch names the mode that then plays.
    fineButton.setButtonText (fine ? "fine" : "classic");
    // These quiet calls never reach selected(), so showing the state cannot select anything.
    aButton.setToggleState (state.selected == 0, quietly);
    bButton.setToggleState (state.selected == 1, quietly);
    mixSlider.setValue (state.sound.mix, quietly);
}

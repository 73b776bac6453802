/*
 * Builds the pitch, formant and speed rows, each a slider with a right-aligned caption, and ties
 * them to the session in both directions. A slider's move goes through moved(), which picks the
 * session setter by which slider moved and then calls onStateChanged. showState() writes the
 * session's values back without notification, so showing a state never counts as a move and never
 * writes back to the session.
 */
#include "SoundSliders.h"
#include "KeyedTooltips.h"
#include "CommandTable.h"

#include <cmath>

namespace
{
const juce::Colour labelBlue { 0xff64c8e0 };
} // namespace

SoundSliders::SoundSliders (Session& s) : session (s)
{
    // One table drives all three rows, so each caption's ID is its slider's ID plus " caption", as
    // in "pitch caption".
    for (auto [slider, label, id, caption] : { std::tuple<juce::Slider*, juce::Label*, const char*, const char*> {
                                                   &pitchSlider, &pitchLabel, "pitch", "pitch" },
                                               { &formantSlider, &formantLabel, "formant", "formant" },
                                               { &speedSlider, &speedLabel, "speed", "speed" } })
    {
        slider->setComponentID (id);
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
        slider->setSliderSnapsToMousePosition (true);
        // The slider is captured by value so that each callback passes its own slider, and moved()
        // tells the three apart by address.
        slider->onValueChange = [this, slider = slider] { moved (*slider); };
        addAndMakeVisible (slider);

        label->setComponentID (juce::String (id) + " caption");
        label->setText (caption, juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, labelBlue);
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
    }
    for (auto* slider : { &pitchSlider, &formantSlider })
    {
        // Pitch and formant run from -24 to +24 semitones with an interval of 0.0, so no step is
        // forced, and a double-click returns them to no shift.
        slider->setRange (-24.0, 24.0, 0.0);
        slider->setDoubleClickReturnValue (true, 0.0);
    }
    speedSlider.setTextValueSuffix ("%");
    speedSlider.setColour (juce::Slider::thumbColourId, juce::Colours::lightsteelblue);
    pitchSlider.labelSet = 1;
    formantSlider.labelSet = 1;
    speedSlider.labelSet = 0;

    keyed_tooltips::mark (pitchSlider, commands::Id::stepPitch);
    keyed_tooltips::mark (speedSlider, commands::Id::stepSpeed);
    formantSlider.setTooltip ("Formant shift in semi-tones. Use SHIFT to remove snapping");
    // Only the child controls take clicks; clicks on this component's own empty area fall through
    // to whatever lies behind it.
    setInterceptsMouseClicks (false, true);
}

void SoundSliders::resized()
{
    auto area = getLocalBounds();
    // Captions are placed from the middle, not the left edge: at a width of 800 each caption
    // starts at x = 230 and, being 120 wide and right-aligned, ends at 350.
    const int labelX = getWidth() / 2 - 170;
    for (auto [slider, label] : { std::pair<juce::Slider*, juce::Label*> { &pitchSlider, &pitchLabel },
                                  { &formantSlider, &formantLabel },
                                  { &speedSlider, &speedLabel } })
    {
        // Rows stack from the top, each 55 pixels high; the slider takes the row less 6 pixels
        // above and below, and the caption starts 14 pixels down.
        const auto row = area.removeFromTop (rowHeight);
        slider->setBounds (row.reduced (0, 6));
        label->setBounds (labelX, row.getY() + 14, 120, row.getHeight());
    }
}

void SoundSliders::moved (juce::Slider& slider)
{
    // Any slider that is neither pitch nor formant is taken to be speed.
    if (&slider == &pitchSlider)
        session.setPitch (pitchSlider.getValue());
    else if (&slider == &formantSlider)
        session.setFormant (formantSlider.getValue());
    else
        session.setSpeedPercent (speedSlider.getValue());
    // This is called only after the session has been changed, so listeners read the new state.
    if (onStateChanged)
        onStateChanged();
}

void SoundSliders::showState()
{
    const auto& state = session.state();
    const auto& selected = state.selectedConfiguration();
    const auto quietly = juce::dontSendNotification;
    pitchSlider.setValue (selected.pitch, quietly);
    formantSlider.setValue (selected.formant, quietly);

    // A stored -80 with a trainer speed of 60 shows -60, and a stored 0 shows +60.
    const double percent = state.sound.speedPercent;
    const auto& trainer = session.runningTrainer();
    // The trainer's speed, in the speed control's direction, while it runs.
    speedSlider.setValue (trainer ? std::copysign (trainer->speedForRepeat (session.trainerRepeat()), percent) : percent, quietly);
}

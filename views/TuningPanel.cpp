/*
 * Lays out the tuning readout in three rows. The top row holds the measured offset with the tune
 * button at the right. The middle row holds the fine tune slider after its caption, and the bottom
 * line holds the key with the tempo at its right. The setters only write label text, the button's
 * enabled state or the slider's value without notification. The user's actions go out through
 * onTuneTo440 and onFineTuneChanged.
 */
#include "TuningPanel.h"

#include "Caption.h"
#include "Palette.h"

#include <cmath>

namespace
{
constexpr int rowHeight = 22;
constexpr int keyRowHeight = 18;
constexpr int buttonWidth = 96;
constexpr int captionWidth = 62;
constexpr int gap = 6;

// Whole cents with their sign: the estimate is no finer than a cent or two.
juce::String centsText (double cents)
{
    // Rounded to the nearest cent, with a plus only above zero and the singular for one: -23.4
    // gives "-23 cents", 0.6 gives "+1 cent", 0.2 gives "0 cents".
    const int whole = (int) std::lround (cents);
    return (whole > 0 ? "+" : "") + juce::String (whole) + (std::abs (whole) == 1 ? " cent" : " cents");
}
} // namespace

TuningPanel::TuningPanel()
{
    // The three value labels share font, colour and border; the caption is styled by setUpCaption.
    for (auto* label : { &measuredLabel, &keyLabel, &tempoLabel })
    {
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, palette::text);
        label->setBorderSize ({ 0, 2, 0, 2 });
    }
    setUpCaption (fineCaption, "fine tune");
    for (auto* label : { &measuredLabel, &fineCaption, &keyLabel, &tempoLabel })
        addAndMakeVisible (label);
    tempoLabel.setJustificationType (juce::Justification::centredRight);
    tempoLabel.setMinimumHorizontalScale (0.8f);
    keyLabel.setMinimumHorizontalScale (0.8f);
    tempoLabel.setTooltip ("The recording's tempo, and the tempo it plays at at the speed set");
    measuredLabel.setTooltip ("How far the recording sits from A4 = 440 Hz, measured when it was opened");
    keyLabel.setTooltip ("The recording's key, and the key it plays in after the pitch shift of the selected configuration");

    tuneButton.setWantsKeyboardFocus (false);
    tuneButton.setTooltip ("Set the fine tune that brings the recording to A4 = 440 Hz");
    tuneButton.setColour (juce::TextButton::buttonColourId, palette::button);
    tuneButton.setColour (juce::TextButton::textColourOffId, palette::text);
    // Stays disabled until setMeasured reports a measurement with a value.
    tuneButton.setEnabled (false);
    tuneButton.onClick = [this] {
        if (onTuneTo440)
            onTuneTo440();
    };
    addAndMakeVisible (tuneButton);

    fine.setSliderStyle (juce::Slider::LinearHorizontal);
    fine.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, rowHeight);
    // Steps of a tenth of a cent between -50 and +50.
    fine.setRange (-fineTuneLimit, fineTuneLimit, 0.1);
    // To a tenth; a value that rounds to zero is zero, never "-0.0".
    fine.textFromValueFunction = [] (double value) { return juce::String (std::round (value * 10.0) / 10.0 + 0.0, 1); };
    fine.setTextValueSuffix (" ct");
    // Double-click sets 0, which reaches onFineTuneChanged like a drag.
    fine.setDoubleClickReturnValue (true, 0.0);
    fine.setTooltip ("Fine tune of A and B in cents, on top of their pitch; double-click for 0");
    fine.setColour (juce::Slider::textBoxTextColourId, palette::text);
    // Runs on drags, typing and double-clicks, but not on setFineTune, which sends no
    // notification.
    fine.onValueChange = [this] {
        if (onFineTuneChanged)
            onFineTuneChanged (fine.getValue());
    };
    addAndMakeVisible (fine);
}

void TuningPanel::setMeasured (std::optional<double> cents, bool measured)
{
    // No measurement gives empty text; a measurement with a value gives its cents; a measurement
    // without one gives "tuning unclear".
    measuredLabel.setText (! measured ? juce::String() : cents ? centsText (*cents) : "tuning unclear",
                           juce::dontSendNotification);
    tuneButton.setEnabled (measured && cents.has_value());
}

void TuningPanel::setKeyText (const juce::String& text)
{
    keyLabel.setText (text, juce::dontSendNotification);
}

void TuningPanel::setTempoText (const juce::String& text)
{
    tempoLabel.setText (text, juce::dontSendNotification);
}

void TuningPanel::setFineTune (double cents)
{
    fine.setValue (cents, juce::dontSendNotification);
}

void TuningPanel::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (rowHeight);
    tuneButton.setBounds (top.removeFromRight (buttonWidth));
    top.removeFromRight (gap);
    measuredLabel.setBounds (top);

    area.removeFromTop (4);
    auto middle = area.removeFromTop (rowHeight);
    fineCaption.setBounds (middle.removeFromLeft (captionWidth));
    fine.setBounds (middle);

    area.removeFromTop (4);
    auto keyRow = area.removeFromTop (keyRowHeight);
    // The key line may name two keys; the tempo takes what it needs at the right.
    tempoLabel.setBounds (keyRow.removeFromRight (keyRow.getWidth() * 2 / 5));
    keyLabel.setBounds (keyRow);
}

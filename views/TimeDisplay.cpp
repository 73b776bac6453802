/*
 * Shows the five time readouts and turns typed start and end times into a callback. setTimes
 * formats frames through time_text and hands each text to show. show records the text in shown and
 * writes it to the label unless an editor is open there. A committed edit runs edgeTyped, which
 * parses the text and puts back the recorded one. It then either reports the seconds through
 * onEdgeTyped or marks the field in the warning colour until the timer clears it. Closing any
 * editor posts an async update that rewrites every field from shown.
 */
#include "TimeDisplay.h"

#include "Caption.h"
#include "Palette.h"
#include "TimeText.h"

namespace
{
constexpr int captionHeight = 14;
constexpr int gap = 6;
// How long a refused text keeps its field marked.
constexpr int refusedMarkMilliseconds = 1200;
} // namespace

TimeDisplay::TimeDisplay()
{
    // Kept in the order of the Field enum, since entry i captions field i.
    const char* names[] = { "position", "start", "end", "length", "file" };

    for (int i = 0; i < fieldCount; ++i)
    {
        // Lined up with the values' text, which sits 3 pixels in.
        setUpCaption (captions[(size_t) i], names[i], 3);
        addAndMakeVisible (captions[(size_t) i]);

        auto& value = values[(size_t) i];
        value.setFont (juce::Font (14.0f));
        value.setColour (juce::Label::textColourId, palette::text);
        value.setJustificationType (juce::Justification::centredLeft);
        value.setBorderSize ({ 1, 3, 1, 3 });
        value.setMinimumHorizontalScale (0.75f);
        addAndMakeVisible (value);
        // No sample rate yet, so every field starts on time_text's placeholder, and shown is
        // filled before any edit can read it.
        show ((Field) i, time_text::ofFrames (0, 0.0));
    }

    for (auto field : { start, end })
    {
        auto& value = values[(size_t) field];
        // Double-click only, and the third argument false makes losing the focus commit the text
        // rather than drop it.
        value.setEditable (false, true, false);
        // The editor takes the focus while it is open; the field itself never does.
        value.setWantsKeyboardFocus (false);
        value.setColour (juce::Label::outlineColourId, palette::button);
        value.setColour (juce::Label::backgroundWhenEditingColourId, palette::panel);
        value.setColour (juce::Label::textWhenEditingColourId, palette::text);
        value.setColour (juce::Label::outlineWhenEditingColourId, palette::on);
        value.setTooltip ("Double-click to type a time: m:ss.mmm, or seconds");
        // field is captured by value, so each label reports its own edge; end maps to isEnd true.
        value.onTextChange = [this, field] { edgeTyped (field); };
        // Escape puts back the text from before the typing; times may have moved on since.
        value.onEditorHide = [this] { triggerAsyncUpdate(); };
    }
}

void TimeDisplay::setTimes (juce::int64 positionFrames, juce::int64 startFrames, juce::int64 endFrames,
                            juce::int64 fileFrames, double sampleRate, const juce::String& positionInBars)
{
    const auto time = time_text::ofFrames (positionFrames, sampleRate);
    show (position, positionInBars.isEmpty() ? time : time + "  " + positionInBars);
    show (start, time_text::ofFrames (startFrames, sampleRate));
    show (end, time_text::ofFrames (endFrames, sampleRate));
    // A start past the end shows a length of zero rather than a negative time: start 48000, end
    // 44100 gives 0:00.000.
    show (length, time_text::ofFrames (juce::jmax<juce::int64> (0, endFrames - startFrames), sampleRate));
    show (file, time_text::ofFrames (fileFrames, sampleRate));
}

// shown is updated even while an editor is open, so handleAsyncUpdate can bring the field up to
// date once it closes.
void TimeDisplay::show (Field field, const juce::String& text)
{
    auto& value = values[(size_t) field];
    shown[(size_t) field] = text;

    // Label::setText would close an open editor; it repaints only when the text changes.
    if (! value.isBeingEdited() && value.getText() != text)
        value.setText (text, juce::dontSendNotification);
}

void TimeDisplay::edgeTyped (Field field)
{
    auto& value = values[(size_t) field];
    // Parsed before the next line overwrites the typed text.
    const auto seconds = time_text::secondsFrom (value.getText());
    // The field goes on showing the edge as it is until the application moves it.
    value.setText (shown[(size_t) field], juce::dontSendNotification);

    if (seconds)
    {
        if (onEdgeTyped)
            onEdgeTyped (field == end, *seconds);
        return;
    }

    value.setColour (juce::Label::textColourId, palette::warning);
    value.setColour (juce::Label::outlineColourId, palette::warning);
    // A second refusal within the mark restarts the countdown, so the mark lasts from the latest
    // refusal.
    startTimer (refusedMarkMilliseconds);
}

void TimeDisplay::handleAsyncUpdate()
{
    for (int i = 0; i < fieldCount; ++i)
        show ((Field) i, shown[(size_t) i]);
}

void TimeDisplay::timerCallback()
{
    // One-shot: both edges are reset, as the timer does not record which one was marked.
    stopTimer();
    for (auto field : { start, end })
    {
        values[(size_t) field].setColour (juce::Label::textColourId, palette::text);
        values[(size_t) field].setColour (juce::Label::outlineColourId, palette::button);
    }
}

void TimeDisplay::resized()
{
    // Integer split with leftover pixels unused at the right: width 400 gives (400 - 24) / 5 = 75,
    // fields at x 0, 81, 162, 243 and 324.
    const int fieldWidth = (getWidth() - gap * (fieldCount - 1)) / fieldCount;
    const int valueHeight = juce::jmin (22, getHeight() - captionHeight);

    for (int i = 0; i < fieldCount; ++i)
    {
        const int x = i * (fieldWidth + gap);
        captions[(size_t) i].setBounds (x, 0, fieldWidth, captionHeight);
        values[(size_t) i].setBounds (x, captionHeight, fieldWidth, valueHeight);
    }
}

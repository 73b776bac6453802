#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The play position (with its bar and beat, once known), the region's start, end and length and
// the file's length as m:ss.mmm in a row of five, each under a small caption. A double-click on start or end opens it for typing
// (a single click is too easily made on a readout that changes fifty times a second); Return or
// a click elsewhere commits, Escape drops the text. A time that does not read as one is refused:
// the field shows its value again, marked for a moment.
//
// Needs minimumWidth x minimumHeight pixels; extra width spreads the fields apart.
class TimeDisplay final : public juce::Component,
                          private juce::Timer,
                          private juce::AsyncUpdater
{
public:
    static constexpr int minimumWidth = 400;
    static constexpr int minimumHeight = 36;

    TimeDisplay();

    // Message thread, as often as the position moves: only fields whose text changes repaint, and
    // a field being typed into is left alone.
    void setTimes (juce::int64 positionFrames, juce::int64 startFrames, juce::int64 endFrames,
                   juce::int64 fileFrames, double sampleRate, const juce::String& positionInBars = {});

    // A typed start (isEnd false) or end, in seconds from the start of the file; the application
    // checks it against the file and the other edge.
    std::function<void (bool isEnd, double seconds)> onEdgeTyped;

    juce::String positionText() const { return values[position].getText(); }

    void resized() override;

private:
    enum Field { position, start, end, length, file, fieldCount };

    void show (Field field, const juce::String& text);
    void edgeTyped (Field field);
    void timerCallback() override;
    void handleAsyncUpdate() override;

    std::array<juce::Label, fieldCount> captions, values;
    // What each field shows when nobody types into it.
    std::array<juce::String, fieldCount> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeDisplay)
};

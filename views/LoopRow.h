#pragma once

#include "NamedLoops.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LoopList;

// One row of a LoopList: children named "key", "name", "span" and "remove" (their component IDs).
class LoopRow final : public juce::Component
{
public:
    static constexpr float fontHeight = 13.0f;

    explicit LoopRow (LoopList& owner);

    // Shows loop `index` of the list, or nothing without a loop (a row past the last one).
    void show (int index, const NamedLoop* loop, bool active, double sampleRate);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Wide enough for "00:00.000 - 00:00.000" with the label's border.
    static int spanWidth();

private:
    void nameTyped();

    LoopList& owner;
    int index = -1;
    bool active = false;
    juce::String loopName;
    juce::Label key, name, span;
    juce::TextButton remove { "x" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRow)
};

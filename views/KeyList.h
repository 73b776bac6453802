#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// The keyboard shortcuts as a two-column table: each key as a key cap, what it does beside it.
// Meant for a call-out box or dialog sized idealWidth() x idealHeight(); a smaller box scrolls.
class KeyList final : public juce::Component,
                      private juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 22;
    static constexpr int margin = 6;

    // (key, what it does) pairs, shown in their order.
    explicit KeyList (std::vector<std::pair<juce::String, juce::String>> keys);
    ~KeyList() override;

    // Everything shown without scrolling or clipping.
    int idealWidth() const;
    int idealHeight() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;

    int keyColumnWidth() const;

    const std::vector<std::pair<juce::String, juce::String>> keys;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyList)
};

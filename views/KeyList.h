#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

// The keyboard shortcuts as a table: each key as a key cap, what it does beside it, and on the
// right a note of the owner's (what MIDI drives it). A click on a row is told to the owner.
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

    // The notes, one a row (fewer leave the rest blank), with room for a note as wide as
    // `roomFor` too, so that the table keeps its width as the notes change; and what a click on a
    // row does.
    void setNotes (std::vector<juce::String> notes, const juce::String& roomFor);
    std::function<void (int row)> onRowClicked;

    // Everything shown without scrolling or clipping.
    int idealWidth() const;
    int idealHeight() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    int noteColumnWidth() const;

    int keyColumnWidth() const;

    const std::vector<std::pair<juce::String, juce::String>> keys;
    std::vector<juce::String> notes;
    juce::String noteRoom;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyList)
};

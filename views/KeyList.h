#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

// The keyboard shortcuts as a table under a line of column titles: each key as a key cap, what it
// does beside it, and on the right a note of the owner's (what MIDI drives it). A click on a key
// cap, or beside it, is told to the owner, who may then wait for a key: the next key pressed (but
// ESCAPE, which gives up) is handed over. Below the table, a hint and the buttons that bring back
// the default keys and MIDI controls. Meant for a call-out box or dialog sized idealWidth() x
// idealHeight(); a smaller box scrolls.
class KeyList final : public juce::Component,
                      private juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 20;
    static constexpr int margin = 6;
    static constexpr int titleHeight = 20;
    static constexpr int footerHeight = 52;

    using Rows = std::vector<std::pair<juce::String, juce::String>>; // (key, what it does)

    explicit KeyList (Rows rows);
    ~KeyList() override;

    // The keys changed: the same rows with other keys.
    void setRows (Rows rows);
    // The notes, one a row (fewer leave the rest blank), with room for a note as wide as
    // `roomFor` too, so that the table keeps its width as the notes change.
    void setNotes (std::vector<juce::String> notes, const juce::String& roomFor);

    std::function<void (int row)> onKeyClicked, onNoteClicked;
    // Shows "press a key" in the row's key cap and takes the keyboard focus.
    void waitForKey (int row);
    std::function<void (int row, const juce::KeyPress& key)> onKeyChosen;
    std::function<void()> onDefaultKeys, onDefaultMidi;

    // Everything shown without scrolling or clipping.
    int idealWidth() const;
    int idealHeight() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    int noteColumnWidth() const;
    int keyColumnWidth() const;
    juce::String keyShown (int row) const;

    Rows rows;
    std::vector<juce::String> notes;
    juce::String noteRoom;
    int waitingRow = -1;
    juce::ListBox list;
    juce::TextButton defaultKeysButton { "default keys" }, defaultMidiButton { "default MIDI" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyList)
};

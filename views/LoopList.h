#pragma once

#include "NamedLoops.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The named loops of the file, one row each: the digit key that selects it (1 to 9, none past
// that), its name and its span as m:ss.mmm, the active loop's row highlighted. A click on a row
// selects its loop, a double-click on the name renames it in place (Return or a click elsewhere
// keeps the new name, Escape drops it) and the row's "x" removes it; the application decides
// and shows the outcome through setLoops.
//
// Nothing in the list takes the keyboard focus, the name's editor aside while it is open: arrows,
// space and letters stay the window's shortcuts whatever was clicked last. Delete is the window's
// to map as well (to onRemove of the active loop); a list holding the focus would have to pick
// which keys to pass on, and would get it wrong as shortcuts are added.
//
// Needs minimumWidth x (2 * rowHeight) pixels; rows past the height scroll.
class LoopList final : public juce::Component,
                       private juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 22;
    static constexpr int minimumWidth = 260;

    LoopList();
    ~LoopList() override;

    // Message thread. `active` indexes the highlighted loop (any other value for none). A name
    // being edited stays in its editor while its row still holds a loop of that name.
    void setLoops (std::vector<NamedLoop> loops, int active, double sampleRate);

    // Called on the message thread with an index into the loops last set.
    std::function<void (int index)> onSelect;
    // The new name is trimmed, not empty and differs from the old one.
    std::function<void (int index, const juce::String& newName)> onRename;
    std::function<void (int index)> onRemove;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    juce::String getNameForRow (int row) override;

    std::vector<NamedLoop> loops;
    int activeLoop = -1;
    double sampleRate = 0.0;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopList)
};

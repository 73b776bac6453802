#pragma once
#include "CommandTable.h"

#include <optional>
#include <utility>
#include <vector>

// The keys in use: the command table's, with the user's own in place of a row's where chosen.
// Kept as text in the preferences; only the rows that differ from the table are written, so that
// a later version's new defaults reach everyone else. [message thread]
class KeyTable final
{
public:
    // The table's own keys.
    KeyTable();

    // The command a key press runs, if any. Exact keys first: CTRL + 1 opens a recent file,
    // whatever the character it types.
    std::optional<commands::Invocation> invocationFor (const juce::KeyPress& press) const;

    // Whether the row's key can be chosen: not a family of numbered keys, not ESCAPE (which
    // cancels the choice) and not a lone modifier.
    static bool canChoose (size_t row);
    static bool canBeChosen (const juce::KeyPress& press);

    // The row runs on `press` from now on, in place of its keys; with SHIFT it takes the row's
    // second step where it has one (100 ms for 10 ms). A row that had the key loses it.
    void choose (size_t row, const juce::KeyPress& press);
    void restoreDefaults();
    bool isDefault() const;

    // The row's keys as the key list shows them: "SPACE", "CTRL + K", "none".
    juce::String keysOf (size_t row) const;
    // (keys, what they do), in the table's order.
    std::vector<std::pair<juce::String, juce::String>> rows() const;
    // The control's tooltip followed by the keys of every row of its command: "Pitch shift [U / J]".
    juce::String tooltip (commands::Id id) const;

    // One key a line: "stepLoop typed 107", "nudgeStart exact 39 1"; "pause none" for a row left
    // without keys. Lines that do not read are left out.
    juce::String toText() const;
    static KeyTable fromText (const juce::String& text);

private:
    const std::vector<commands::Key>& keysIn (size_t row) const;
    // A row chosen back to the table's keys is the table's again: nothing of it is written.
    void forgetRowsAsTheTableHasThem();

    std::vector<std::optional<std::vector<commands::Key>>> chosen; // by row; none: the table's
};

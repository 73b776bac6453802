#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

// Every command of the main window in one table: its default keys, what the key list calls it,
// and the tooltip of the control that also runs it. The keys in use (`KeyTable`), the key list "?"
// opens, the controls' tooltips and the README's key table all come from here. [message thread]
namespace commands
{
enum class Id
{
    playStop,
    pause,
    playFromNeedle,
    backToStart,
    loop,
    freeze,
    startAtPosition, // the region starts at the play position
    endAtPosition,   // it ends there
    nudgeStart,      // by `amount` milliseconds
    nudgeEnd,
    halve,
    doubleLength,
    shiftRegion,     // by its own length, `amount` +1 forwards or -1 backwards
    snapToZeroCrossing,
    keepLoop,        // the region joins the loop library
    selectLoop,      // loop number `amount`, from 1
    stepLoop,        // to the next (+1) or previous (-1) loop
    removeLoop,      // the active one
    undoLoops,       // the last change of the kept loops
    redoLoops,
    zoomIn,
    zoomOut,
    zoomAll,
    stepSpeed,       // by `amount` percent
    stepPitch,       // by `amount` semitones, of the selected configuration
    trainer,
    naturalise,
    reset,
    open,
    openRecent,      // recent file number `amount`, from 1
    streamOutput,
    saveOutput,
    audioSettings,
    keyList
};

// The modifiers a key is matched with.
inline constexpr int heldModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                     | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

// A key and the amount it gives its command. A character key is matched as typed, in either
// case, whatever SHIFT does (it makes "?" or "+" on most layouts), and not with CTRL, ALT or
// COMMAND held; any other key only with exactly its modifiers.
struct Key
{
    enum class Match
    {
        character,
        exact
    };
    Match match;
    int code;          // the character, or the key code
    int modifiers = 0; // exact keys only
    double amount = 0.0;
};

struct Command
{
    Id id;
    const char* code;    // stable, for what is stored: the row's own name
    const char* keys;    // as the key list and the tooltips show the default keys
    const char* name;    // what it does, as the key list says
    const char* tooltip; // of the control that runs it too; nullptr when none does
    std::vector<Key> bindings;
};

// The rows of the key list, in order: a command with one direction (the previous loop and the
// next are two rows of one command).
const std::vector<Command>& table();
// The first row of the command.
const Command& command (Id id);
// The row of the command that gives `amount` (the next loop's for +1), else its first.
const Command& command (Id id, double amount);
// The command stored as `code`, if there is one.
std::optional<Id> idOf (const juce::String& code);
// A command's keys come as a family (1 ... 9) that cannot be swapped one by one.
bool isNumbered (const Command& row);

struct Invocation
{
    Id id;
    double amount = 0.0;
};

// Whether the key press is the key: a character in either case and without CTRL, ALT or COMMAND;
// any other key with exactly its modifiers.
bool matches (const Key& key, const juce::KeyPress& press);

// The table's own keys as the README's Markdown table.
juce::String markdownTable();
} // namespace commands

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

// The main window's keyboard commands: which key does what, and the key list the user reads.
// The transport buttons' keys (O, SPACE, P, A, F, N, S, R, L) are the buttons' own shortcuts and
// are only listed here. [message thread]
namespace shortcuts
{
enum class Command
{
    startAtPosition,  // "[": the region starts at the play position
    endAtPosition,    // "]": it ends there
    nudgeStart,       // by `amount` milliseconds
    nudgeEnd,
    halve,
    doubleLength,
    shiftRegion,      // by its own length, `amount` +1 forwards or -1 backwards
    snapToZeroCrossing,
    keepLoop,         // the region joins the loop library
    removeLoop,       // the active one
    selectLoop,       // loop number `amount`, from 1
    stepLoop,         // to the next (+1) or previous (-1) loop
    zoomIn,
    zoomOut,
    zoomAll,
    stepSpeed,        // by `amount` percent
    stepPitch,        // by `amount` semitones, of the selected configuration
    trainer,
    backToStart,
    playFromNeedle,
    openRecent,       // recent file number `amount`, from 1
    saveOutput,
    keyList
};

struct Binding
{
    Command command;
    double amount = 0.0;
};

// The command of a key press, if it has one. Characters are matched as typed (SHIFT is what
// makes "?" or "+" on most layouts, so it is not asked for), letters in either case; a key
// held with CTRL, ALT or COMMAND only matches a binding made with it.
std::optional<Binding> bindingFor (const juce::KeyPress& key);

// The key list the "?" key opens: (keys, what they do), every key the window knows, the
// buttons' own included.
std::vector<std::pair<juce::String, juce::String>> keyList();
} // namespace shortcuts

#include "CommandTable.h"

#include <algorithm>

namespace commands
{
namespace
{
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int heldModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                              | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

Key typed (int character, double amount = 0.0)
{
    return { Key::Match::character, character, 0, amount };
}

Key exact (int keyCode, int modifiers = 0, double amount = 0.0)
{
    return { Key::Match::exact, keyCode, modifiers, amount };
}

std::vector<Key> digits (Key::Match match, int modifiers)
{
    std::vector<Key> keys;
    for (int number = 1; number <= 9; ++number)
        keys.push_back ({ match, '0' + number, modifiers, (double) number });
    return keys;
}

std::vector<Command> makeTable()
{
    using juce::KeyPress;
    return {
        { Id::playStop, "playStop", "SPACE", "play / stop", "Play toggle", { typed (' ') } },
        { Id::pause, "pause", "P", "pause", "Pause playback", { typed ('p') } },
        { Id::playFromNeedle, "playFromNeedle", "RETURN", "play from the needle", nullptr, { exact (KeyPress::returnKey) } },
        { Id::backToStart, "backToStart", "HOME", "back to the region's start", nullptr, { exact (KeyPress::homeKey) } },
        { Id::loop, "loop", "L", "loop on or off", "Loop the sample", { typed ('l') } },
        { Id::freeze, "freeze", "F", "freeze", "Freeze the playback and loop the moment in time", { typed ('f') } },
        { Id::startAtPosition, "startAtPosition", "[", "start the region at the play position", nullptr, { typed ('[') } },
        { Id::endAtPosition, "endAtPosition", "]", "end the region at the play position", nullptr, { typed (']') } },
        { Id::nudgeStart, "nudgeStart", "LEFT / RIGHT", "move the region's start by 10 ms (SHIFT: 100 ms)", nullptr,
          { exact (KeyPress::leftKey, 0, -10), exact (KeyPress::leftKey, shift, -100), exact (KeyPress::rightKey, 0, 10),
            exact (KeyPress::rightKey, shift, 100) } },
        { Id::nudgeEnd, "nudgeEnd", "CTRL + LEFT / RIGHT", "move the region's end by 10 ms (SHIFT: 100 ms)", nullptr,
          { exact (KeyPress::leftKey, ctrl, -10), exact (KeyPress::leftKey, ctrl | shift, -100),
            exact (KeyPress::rightKey, ctrl, 10), exact (KeyPress::rightKey, ctrl | shift, 100) } },
        { Id::halve, "halve", "H", "a region half as long (its start stays)", nullptr, { typed ('h') } },
        { Id::doubleLength, "doubleLength", "D", "a region twice as long (its start stays)", nullptr, { typed ('d') } },
        { Id::shiftRegion, "shiftRegion", "PAGE UP / DOWN", "the next region back / on, as long as this one", nullptr,
          { exact (KeyPress::pageUpKey, 0, -1), exact (KeyPress::pageDownKey, 0, 1) } },
        { Id::snapToZeroCrossing, "snapToZeroCrossing", "Z", "edges snap to zero crossings, on or off",
          "Region edges snap to the nearest zero crossing", { typed ('z') } },
        { Id::keepLoop, "keepLoop", "M", "keep the region as a loop", nullptr, { typed ('m') } },
        { Id::selectLoop, "selectLoop", "1 ... 9", "play loop 1 ... 9", nullptr, digits (Key::Match::character, 0) },
        { Id::stepLoop, "stepLoop", ",  /  .", "previous / next loop", nullptr, { typed (',', -1), typed ('.', 1) } },
        { Id::removeLoop, "removeLoop", "DELETE", "remove the loop playing (the x beside a loop removes that one)", nullptr,
          { exact (KeyPress::deleteKey), exact (KeyPress::backspaceKey) } },
        { Id::undoLoops, "undoLoops", "CTRL + Z", "undo the last change of the kept loops", nullptr,
          { exact ('z', ctrl), exact ('Z', ctrl) } },
        { Id::redoLoops, "redoLoops", "CTRL + SHIFT + Z", "redo it", nullptr,
          { exact ('z', ctrl | shift), exact ('Z', ctrl | shift), exact ('y', ctrl), exact ('Y', ctrl) } },
        { Id::zoomIn, "zoomIn", "+", "zoom in", nullptr, { typed ('+'), typed ('=') } },
        { Id::zoomOut, "zoomOut", "-", "zoom out", nullptr, { typed ('-') } },
        { Id::zoomAll, "zoomAll", "0", "zoom to the whole file", nullptr, { typed ('0') } },
        { Id::stepSpeed, "stepSpeed", "UP / DOWN", "speed up / down by 5 % (SHIFT: 1 %)",
          "Speed in percent of original. Use SHIFT to remove snapping",
          { exact (KeyPress::upKey, 0, 5), exact (KeyPress::upKey, shift, 1), exact (KeyPress::downKey, 0, -5),
            exact (KeyPress::downKey, shift, -1) } },
        { Id::stepPitch, "stepPitch", "U / J", "pitch up / down a semitone", "Pitch shift in semi-tones. Use SHIFT to remove snapping",
          { typed ('u', 1), typed ('j', -1) } },
        { Id::trainer, "trainer", "T", "speed trainer on or off",
          "Speed trainer: start at one speed and step towards the target every few repeats", { typed ('t') } },
        { Id::naturalise, "naturalise", "N", "naturalise formants",
          "Slide the formants to counter the pitch to help naturalise speech more closely.", { typed ('n') } },
        { Id::reset, "reset", "R", "reset all", "Reset all", { typed ('r') } },
        { Id::open, "open", "O", "open a file", "Open an audio file", { typed ('o') } },
        { Id::openRecent, "openRecent", "CTRL + 1 ... 9", "open recent file 1 ... 9", "Open one of the last files opened",
          digits (Key::Match::exact, ctrl) },
        { Id::streamOutput, "streamOutput", "S", "stream output", "Stream the real-time output as a WAV", { typed ('s') } },
        { Id::saveOutput, "saveOutput", "CTRL + S", "save output", "Save the current output as a WAV file",
          { exact ('s', ctrl), exact ('S', ctrl) } },
        { Id::audioSettings, "audioSettings", "A", "audio settings", "Audio settings window", { typed ('a') } },
        { Id::keyList, "keyList", "?", "this list", "Every key and what it does", { typed ('?') } },
    };
}

bool matches (const Key& binding, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (binding.match == Key::Match::exact)
        return key.getKeyCode() == binding.code && (mods.getRawFlags() & heldModifiers) == binding.modifiers;

    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    // Some keyboards give no key code for a typed character, only the character.
    const auto character = key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode();
    return juce::CharacterFunctions::toLowerCase (character) == (juce::juce_wchar) binding.code;
}
} // namespace

const std::vector<Command>& table()
{
    static const std::vector<Command> commands = makeTable();
    return commands;
}

const Command& command (Id id)
{
    const auto& all = table();
    return *std::find_if (all.begin(), all.end(), [id] (const Command& c) { return c.id == id; });
}

std::optional<Id> idOf (const juce::String& code)
{
    for (const auto& entry : table())
        if (code == entry.code)
            return entry.id;
    return std::nullopt;
}

std::optional<Invocation> invocationFor (const juce::KeyPress& key)
{
    // Exact keys first: CTRL + 1 opens a recent file, whatever the character it types.
    for (const auto match : { Key::Match::exact, Key::Match::character })
        for (const auto& entry : table())
            for (const auto& binding : entry.bindings)
                if (binding.match == match && matches (binding, key))
                    return Invocation { entry.id, binding.amount };
    return std::nullopt;
}

juce::String tooltip (Id id)
{
    const auto& entry = command (id);
    jassert (entry.tooltip != nullptr);
    return juce::String (entry.tooltip) + " [" + entry.keys + "]";
}

std::vector<std::pair<juce::String, juce::String>> keyList()
{
    std::vector<std::pair<juce::String, juce::String>> rows;
    for (const auto& entry : table())
        rows.emplace_back (entry.keys, entry.name);
    return rows;
}

juce::String markdownTable()
{
    juce::String text = "| Key | What it does |\n|---|---|\n";
    for (const auto& [keys, name] : keyList())
        text << "| " << keys.replace ("[", "\\[").replace ("]", "\\]") << " | " << name << " |\n";
    return text;
}
} // namespace commands

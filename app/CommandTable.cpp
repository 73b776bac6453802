/*
 * Holds the program's one table of keyboard commands and the lookups over it. Each row ties an Id
 * and a code string to a label for its keys, a name, an optional tooltip and the bindings that
 * trigger it, and each binding carries an amount. table() builds the rows once, on first use.
 * command(), idOf() and isNumbered() read them, matches() decides whether a key press fits one
 * binding, and markdownTable() renders the rows as a key list. Several rows can share an Id and
 * are told apart by the amounts of their bindings.
 */
#include "CommandTable.h"

#include <algorithm>

namespace commands
{
namespace
{
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

// A binding matched on the character typed, with no modifier. The amount is 0 unless given, as for
// keys whose command takes no number.
Key typed (int character, double amount = 0.0)
{
    return { Key::Match::character, character, 0, amount };
}

// A binding matched on the key code and the exact set of modifiers, so LEFT and SHIFT + LEFT can
// carry different amounts.
Key exact (int keyCode, int modifiers = 0, double amount = 0.0)
{
    return { Key::Match::exact, keyCode, modifiers, amount };
}

// Nine bindings, '1' to '9', each carrying its own digit as the amount: '4' gives amount 4.0.
std::vector<Key> digits (Key::Match match, int modifiers)
{
    std::vector<Key> keys;
    for (int number = 1; number <= 9; ++number)
        keys.push_back ({ match, '0' + number, modifiers, (double) number });
    return keys;
}

// Rows that share an Id come in pairs whose bindings differ in sign, such as nudgeStart's -10 and
// -100 against 10 and 100; command (id, amount) tells them apart. The code strings are what idOf()
// looks up.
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
        { Id::nudgeStart, "nudgeStartBack", "LEFT", "the region's start 10 ms back (SHIFT: 100 ms)", nullptr,
          { exact (KeyPress::leftKey, 0, -10), exact (KeyPress::leftKey, shift, -100) } },
        { Id::nudgeStart, "nudgeStart", "RIGHT", "the region's start 10 ms on (SHIFT: 100 ms)", nullptr,
          { exact (KeyPress::rightKey, 0, 10), exact (KeyPress::rightKey, shift, 100) } },
        { Id::nudgeEnd, "nudgeEndBack", "CTRL + LEFT", "the region's end 10 ms back (SHIFT: 100 ms)", nullptr,
          { exact (KeyPress::leftKey, ctrl, -10), exact (KeyPress::leftKey, ctrl | shift, -100) } },
        { Id::nudgeEnd, "nudgeEnd", "CTRL + RIGHT", "the region's end 10 ms on (SHIFT: 100 ms)", nullptr,
          { exact (KeyPress::rightKey, ctrl, 10), exact (KeyPress::rightKey, ctrl | shift, 100) } },
        { Id::halve, "halve", "H", "a region half as long (its start stays)", nullptr, { typed ('h') } },
        { Id::doubleLength, "doubleLength", "D", "a region twice as long (its start stays)", nullptr, { typed ('d') } },
        { Id::shiftRegion, "shiftRegionBack", "PAGE UP", "the region before this one, as long", nullptr,
          { exact (KeyPress::pageUpKey, 0, -1) } },
        { Id::shiftRegion, "shiftRegion", "PAGE DOWN", "the region after this one, as long", nullptr,
          { exact (KeyPress::pageDownKey, 0, 1) } },
        { Id::snapToZeroCrossing, "snapToZeroCrossing", "Z", "edges snap to zero crossings, on or off",
          "Region edges snap to the nearest zero crossing", { typed ('z') } },
        { Id::keepLoop, "keepLoop", "M", "keep the region as a loop", nullptr, { typed ('m') } },
        { Id::selectLoop, "selectLoop", "1 ... 9", "play loop 1 ... 9", nullptr, digits (Key::Match::character, 0) },
        { Id::stepLoop, "previousLoop", ",", "previous loop", nullptr, { typed (',', -1) } },
        { Id::stepLoop, "stepLoop", ".", "next loop", nullptr, { typed ('.', 1) } },
        { Id::removeLoop, "removeLoop", "DELETE", "remove the loop playing (the x beside a loop removes that one)", nullptr,
          { exact (KeyPress::deleteKey), exact (KeyPress::backspaceKey) } },
        { Id::undoLoops, "undoLoops", "CTRL + Z", "undo the last change of the kept loops", nullptr,
          { exact ('z', ctrl) } },
        { Id::redoLoops, "redoLoops", "CTRL + SHIFT + Z", "redo it", nullptr,
          { exact ('z', ctrl | shift), exact ('y', ctrl) } },
        { Id::zoomIn, "zoomIn", "+", "zoom in", nullptr, { typed ('+'), typed ('=') } },
        { Id::zoomOut, "zoomOut", "-", "zoom out", nullptr, { typed ('-') } },
        { Id::zoomAll, "zoomAll", "0", "zoom to the whole file", nullptr, { typed ('0') } },
        { Id::stepSpeed, "stepSpeed", "UP", "speed up by 5 % (SHIFT: 1 %)", "Speed in percent of original. Use SHIFT to remove snapping",
          { exact (KeyPress::upKey, 0, 5), exact (KeyPress::upKey, shift, 1) } },
        { Id::stepSpeed, "stepSpeedDown", "DOWN", "speed down by 5 % (SHIFT: 1 %)", nullptr,
          { exact (KeyPress::downKey, 0, -5), exact (KeyPress::downKey, shift, -1) } },
        { Id::stepPitch, "stepPitch", "U", "pitch up a semitone", "Pitch shift in semi-tones. Use SHIFT to remove snapping",
          { typed ('u', 1) } },
        { Id::stepPitch, "stepPitchDown", "J", "pitch down a semitone", nullptr, { typed ('j', -1) } },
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
          { exact ('s', ctrl) } },
        { Id::audioSettings, "audioSettings", "A", "audio settings", "Audio settings window", { typed ('a') } },
        { Id::keyList, "keyList", "?", "this list", "Every key and what it does", { typed ('?') } },
    };
}

} // namespace

const std::vector<Command>& table()
{
    // Built on the first call only; a function-local static is initialised once even when threads
    // reach it together.
    static const std::vector<Command> commands = makeTable();
    return commands;
}

const Command& command (Id id)
{
    const auto& all = table();
    // Takes the first row with the id, so for nudgeStart it is the LEFT row. Every id asked for
    // must have a row.
    return *std::find_if (all.begin(), all.end(), [id] (const Command& c) { return c.id == id; });
}

const Command& command (Id id, double amount)
{
    // Finds the row whose bindings carry exactly this amount: nudgeStart with 100 gives the RIGHT
    // row, and with -100 the LEFT one. The amounts are whole numbers, so comparing the doubles
    // exactly finds them.
    for (const auto& row : table())
        if (row.id == id)
            for (const auto& key : row.bindings)
                if (key.amount == amount)
                    return row;
    // When no binding has the amount, the first row for the id is returned.
    return command (id);
}

std::optional<Id> idOf (const juce::String& code)
{
    // An unknown code gives no id rather than a default one.
    for (const auto& entry : table())
        if (code == entry.code)
            return entry.id;
    return std::nullopt;
}

bool isNumbered (const Command& row)
{
    // These are the two ids whose bindings come from digits(), with nine numbered keys each.
    return row.id == Id::selectLoop || row.id == Id::openRecent;
}

namespace
{
// A letter's code comes in either case: SHIFT held with CTRL makes it a capital on some systems.
bool sameCode (int a, int b)
{
    // Only codes below 128 are lower-cased, so 'Z' (90) matches 'z' (122), while other codes
    // compare as they are.
    const auto lower = [] (int code) { return code < 128 ? (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) : code; };
    return lower (a) == lower (b);
}
} // namespace

bool matches (const Key& binding, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // The held modifiers, masked by heldModifiers, must equal the binding's exactly: CTRL + SHIFT
    // + Z does not match undo's CTRL + Z, only redo's binding.
    if (binding.match == Key::Match::exact)
        return sameCode (key.getKeyCode(), binding.code) && (mods.getRawFlags() & heldModifiers) == binding.modifiers;

    // SHIFT is allowed here, since typing '?' or '+' needs it; CTRL, ALT or COMMAND turn the press
    // into a shortcut, which only exact bindings match.
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    // Some keyboards give no key code for a typed character, only the character.
    const auto character = key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode();
    // Lower-cased, so a 'P' typed with SHIFT still matches pause's 'p'.
    return juce::CharacterFunctions::toLowerCase (character) == (juce::juce_wchar) binding.code;
}

juce::String markdownTable()
{
    // A Markdown table with a header row, then one row per command in table order.
    juce::String text = "| Key | What it does |\n|---|---|\n";
    for (const auto& entry : table())
        text << "| " << juce::String (entry.keys).replace ("[", "\\[").replace ("]", "\\]") << " | " << entry.name << " |\n";
    return text;
}
} // namespace commands

/*
 * Maps a key press to a command and its amount through two tables. Exact entries match a key code
 * together with exactly the set of modifiers held, and they are tried first. Character entries
 * match the typed character in lower case, and only when no CTRL, ALT or COMMAND is held. keyList
 * is the text the key list shows; it is written by hand beside the tables and must be kept in step
 * with them.
 */
#include "Shortcuts.h"

namespace shortcuts
{
namespace
{
// A binding matched by the character typed, compared in lower case.
struct CharacterKey
{
    juce::juce_wchar character;
    Binding binding;
};

// Letters appear only in lower case, since the typed character is lowered before comparing; '+'
// and '=' both give zoomIn.
const CharacterKey characterKeys[] {
    { '[', { Command::startAtPosition } },  { ']', { Command::endAtPosition } },
    { 'h', { Command::halve } },            { 'd', { Command::doubleLength } },
    { 'z', { Command::snapToZeroCrossing } }, { 'm', { Command::keepLoop } },
    { '1', { Command::selectLoop, 1 } },    { '2', { Command::selectLoop, 2 } },
    { '3', { Command::selectLoop, 3 } },    { '4', { Command::selectLoop, 4 } },
    { '5', { Command::selectLoop, 5 } },    { '6', { Command::selectLoop, 6 } },
    { '7', { Command::selectLoop, 7 } },    { '8', { Command::selectLoop, 8 } },
    { '9', { Command::selectLoop, 9 } },    { ',', { Command::stepLoop, -1 } },
    { '.', { Command::stepLoop, 1 } },      { '+', { Command::zoomIn } },
    { '=', { Command::zoomIn } },           { '-', { Command::zoomOut } },
    { '0', { Command::zoomAll } },          { 'u', { Command::stepPitch, 1 } },
    { 'j', { Command::stepPitch, -1 } },    { 't', { Command::trainer } },
    { '?', { Command::keyList } },
};

// A binding matched by key code with exactly these modifiers held, no more and no fewer.
struct ExactKey
{
    int keyCode;
    int modifiers;
    Binding binding;
};

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

// LEFT and RIGHT move the start, and with CTRL the end; SHIFT makes the step 100 ms instead of 10.
// CTRL+S is listed with both 's' and 'S', as its key code may come in either case.
const ExactKey exactKeys[] {
    { juce::KeyPress::leftKey, 0, { Command::nudgeStart, -10 } },
    { juce::KeyPress::leftKey, shift, { Command::nudgeStart, -100 } },
    { juce::KeyPress::rightKey, 0, { Command::nudgeStart, 10 } },
    { juce::KeyPress::rightKey, shift, { Command::nudgeStart, 100 } },
    { juce::KeyPress::leftKey, ctrl, { Command::nudgeEnd, -10 } },
    { juce::KeyPress::leftKey, ctrl | shift, { Command::nudgeEnd, -100 } },
    { juce::KeyPress::rightKey, ctrl, { Command::nudgeEnd, 10 } },
    { juce::KeyPress::rightKey, ctrl | shift, { Command::nudgeEnd, 100 } },
    { juce::KeyPress::upKey, 0, { Command::stepSpeed, 5 } },
    { juce::KeyPress::upKey, shift, { Command::stepSpeed, 1 } },
    { juce::KeyPress::downKey, 0, { Command::stepSpeed, -5 } },
    { juce::KeyPress::downKey, shift, { Command::stepSpeed, -1 } },
    { juce::KeyPress::pageUpKey, 0, { Command::shiftRegion, -1 } },
    { juce::KeyPress::pageDownKey, 0, { Command::shiftRegion, 1 } },
    { juce::KeyPress::homeKey, 0, { Command::backToStart } },
    { juce::KeyPress::deleteKey, 0, { Command::removeLoop } },
    { juce::KeyPress::backspaceKey, 0, { Command::removeLoop } },
    { juce::KeyPress::returnKey, 0, { Command::playFromNeedle } },
    { 's', ctrl, { Command::saveOutput } },
    { 'S', ctrl, { Command::saveOutput } },
    { '1', ctrl, { Command::openRecent, 1 } }, { '2', ctrl, { Command::openRecent, 2 } },
    { '3', ctrl, { Command::openRecent, 3 } }, { '4', ctrl, { Command::openRecent, 4 } },
    { '5', ctrl, { Command::openRecent, 5 } }, { '6', ctrl, { Command::openRecent, 6 } },
    { '7', ctrl, { Command::openRecent, 7 } }, { '8', ctrl, { Command::openRecent, 8 } },
    { '9', ctrl, { Command::openRecent, 9 } },
};
} // namespace

std::optional<Binding> bindingFor (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only SHIFT, CTRL, ALT and COMMAND count; any other raw flags, such as held mouse buttons,
    // are masked off so they cannot spoil an exact match.
    const int heldModifiers = mods.getRawFlags()
                              & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                 | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);

    // Exact keys come first, so CTRL+1 opens a recent file instead of selecting loop 1.
    for (const auto& exact : exactKeys)
        if (key.getKeyCode() == exact.keyCode && heldModifiers == exact.modifiers)
            return exact.binding;

    // With CTRL, ALT or COMMAND held and no exact match, no character binding applies; SHIFT alone
    // still reaches the characters, so a '?' typed with SHIFT matches.
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return std::nullopt;

    // Some keyboards give no key code for a typed character, only the character.
    const auto typed = key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode();
    // E.g. 'H' typed is lowered to 'h' and gives halve.
    for (const auto& character : characterKeys)
        if (juce::CharacterFunctions::toLowerCase (typed) == character.character)
            return character.binding;

    // A key in neither table has no command.
    return std::nullopt;
}

std::vector<std::pair<juce::String, juce::String>> keyList()
{
    // The list is shown in this order and is not built from the tables above.
    return {
        { "SPACE", "play / stop" },
        { "P", "pause" },
        { "RETURN", "play from the needle" },
        { "HOME", "back to the region's start" },
        { "L", "loop on or off" },
        { "F", "freeze" },
        { "[  /  ]", "start / end the region at the play position" },
        { "LEFT / RIGHT", "move the region's start by 10 ms (SHIFT: 100 ms)" },
        { "CTRL + LEFT / RIGHT", "move the region's end by 10 ms (SHIFT: 100 ms)" },
        { "H  /  D", "halve / double the region (its start stays)" },
        { "PAGE UP / DOWN", "move the region back / on by its own length" },
        { "Z", "edges snap to zero crossings, on or off" },
        { "M", "keep the region as a loop" },
        { "1 ... 9", "play loop 1 ... 9" },
        { ",  /  .", "previous / next loop" },
        { "DELETE", "remove the loop playing" },
        { "+  /  -  /  0", "zoom in / out / the whole file" },
        { "UP / DOWN", "speed up / down by 5 % (SHIFT: 1 %)" },
        { "U  /  J", "pitch up / down a semitone" },
        { "T", "speed trainer on or off" },
        { "N", "naturalise formants" },
        { "R", "reset all" },
        { "O", "open a file" },
        { "CTRL + 1 ... 9", "open recent file 1 ... 9" },
        { "S", "stream output" },
        { "CTRL + S", "save output" },
        { "A", "audio settings" },
        { "?", "this list" },
    };
}

} // namespace shortcuts

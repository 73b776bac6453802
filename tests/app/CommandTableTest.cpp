#include "KeyTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace
{
juce::KeyPress pressOf (const commands::Key& key, bool upperCase = false)
{
    if (key.match == commands::Key::Match::exact)
        return juce::KeyPress (key.code, key.modifiers, 0);
    const auto character = (juce::juce_wchar) key.code;
    const auto typed = upperCase ? juce::CharacterFunctions::toUpperCase (character) : character;
    return juce::KeyPress ((int) typed, 0, typed);
}
} // namespace

// Every key of the table runs its own command with its own amount, and no key is claimed twice.
TEST (CommandTable, EveryKeyRunsItsCommandAndNoKeyIsClaimedTwice)
{
    const KeyTable keys;
    std::map<juce::String, juce::String> claimed;
    for (const auto& entry : commands::table())
        for (const auto& key : entry.bindings)
        {
            for (const bool upperCase : { false, true })
            {
                const auto press = pressOf (key, upperCase);
                const auto invocation = keys.invocationFor (press);
                ASSERT_TRUE (invocation.has_value()) << entry.name << ": " << press.getTextDescription();
                EXPECT_EQ ((int) invocation->id, (int) entry.id) << entry.name << ": " << press.getTextDescription();
                EXPECT_EQ (invocation->amount, key.amount) << entry.name;
            }
            const auto description = pressOf (key).getTextDescription().toLowerCase();
            const auto [owner, added] = claimed.emplace (description, entry.name);
            EXPECT_TRUE (added || owner->second == entry.name)
                << description << " is claimed by " << owner->second << " and " << entry.name;
        }
}

TEST (CommandTable, ModifiersSelectTheirOwnCommandsOnly)
{
    using commands::Id;
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        juce::KeyPress key;
        std::optional<Id> id;
        double amount;
    };
    for (const auto& c : std::initializer_list<Case> {
             { juce::KeyPress (juce::KeyPress::rightKey, shift, 0), Id::nudgeStart, 100 },
             { juce::KeyPress (juce::KeyPress::rightKey, ctrl | shift, 0), Id::nudgeEnd, 100 },
             { juce::KeyPress (juce::KeyPress::upKey, shift, 0), Id::stepSpeed, 1 },
             { juce::KeyPress ('1', ctrl, '1'), Id::openRecent, 1 },
             { juce::KeyPress ('1', 0, '1'), Id::selectLoop, 1 },
             { juce::KeyPress ('s', ctrl, 's'), Id::saveOutput, 0 },
             // SHIFT with CTRL gives a capital's code on some systems.
             { juce::KeyPress ('Z', ctrl | shift, 0), Id::redoLoops, 0 },
             { juce::KeyPress ('Z', ctrl, 0), Id::undoLoops, 0 },
             { juce::KeyPress ('?', shift, '?'), Id::keyList, 0 },
             // A letter held with CTRL or ALT is no command of its own.
             { juce::KeyPress ('o', ctrl, 'o'), std::nullopt, 0 },
             { juce::KeyPress ('l', juce::ModifierKeys::altModifier, 'l'), std::nullopt, 0 },
             { juce::KeyPress (juce::KeyPress::upKey, ctrl, 0), std::nullopt, 0 },
             { juce::KeyPress ('q', 0, 'q'), std::nullopt, 0 } })
    {
        SCOPED_TRACE (c.key.getTextDescription());
        const auto invocation = KeyTable().invocationFor (c.key);
        ASSERT_EQ (invocation.has_value(), c.id.has_value());
        if (invocation)
        {
            EXPECT_EQ ((int) invocation->id, (int) *c.id);
            EXPECT_EQ (invocation->amount, c.amount);
        }
    }
}

TEST (CommandTable, TooltipsNameTheirKeys)
{
    const KeyTable keys;
    EXPECT_EQ (keys.tooltip (commands::Id::open), "Open an audio file [O]");
    EXPECT_EQ (keys.tooltip (commands::Id::saveOutput), "Save the current output as a WAV file [CTRL + S]");
    EXPECT_EQ (keys.tooltip (commands::Id::stepPitch), "Pitch shift in semi-tones. Use SHIFT to remove snapping [U / J]");
}

// The README's key table is the table's own, so that what it says is what the keys do.
TEST (CommandTable, TheReadmeListsEveryKey)
{
    const auto readme = juce::File (VARNEL_SOURCE_DIR).getChildFile ("README.md").loadFileAsString();
    ASSERT_TRUE (readme.isNotEmpty());
    EXPECT_TRUE (readme.contains (commands::markdownTable())) << "The README's key table should read:\n"
                                                              << commands::markdownTable();
}

namespace
{
size_t rowOf (const char* code)
{
    const auto& rows = commands::table();
    return (size_t) std::distance (rows.begin(), std::find_if (rows.begin(), rows.end(), [code] (const auto& row) {
                                       return juce::String (row.code) == code;
                                   }));
}

std::optional<commands::Id> idRunBy (const KeyTable& keys, const juce::KeyPress& press)
{
    const auto invocation = keys.invocationFor (press);
    return invocation ? std::optional (invocation->id) : std::nullopt;
}
} // namespace

// A key of one's own: the row runs on it in place of its keys, with its SHIFT step where it has
// one; the row that had the key loses it; numbered rows and ESCAPE cannot be chosen; the text
// kept gives the same keys back, and the defaults come back whole.
TEST (KeyTable, AChosenKeyReplacesTheRowsKeysAndIsTakenFromItsOwner)
{
    using commands::Id;
    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    KeyTable keys;
    keys.choose (rowOf ("nudgeStartBack"), juce::KeyPress (juce::KeyPress::F5Key, 0, 0));
    keys.choose (rowOf ("loop"), juce::KeyPress ('p', 0, 'p'));
    keys.choose (rowOf ("saveOutput"), juce::KeyPress ('k', ctrl, 0));

    struct Case
    {
        juce::KeyPress press;
        std::optional<Id> id;
        double amount;
    };
    const auto expectKeys = [] (const KeyTable& table) {
        for (const auto& c : std::initializer_list<Case> {
                 { juce::KeyPress (juce::KeyPress::F5Key, 0, 0), Id::nudgeStart, -10 },
                 { juce::KeyPress (juce::KeyPress::F5Key, shift, 0), Id::nudgeStart, -100 },
                 { juce::KeyPress (juce::KeyPress::leftKey, 0, 0), std::nullopt, 0 },
                 { juce::KeyPress (juce::KeyPress::rightKey, 0, 0), Id::nudgeStart, 10 },
                 { juce::KeyPress ('P', shift, 'P'), Id::loop, 0 },
                 { juce::KeyPress ('l', 0, 'l'), std::nullopt, 0 },
                 { juce::KeyPress ('K', ctrl | shift, 0), std::nullopt, 0 },
                 { juce::KeyPress ('K', ctrl, 0), Id::saveOutput, 0 } })
        {
            SCOPED_TRACE (c.press.getTextDescription());
            const auto invocation = table.invocationFor (c.press);
            ASSERT_EQ (invocation.has_value(), c.id.has_value());
            if (invocation)
            {
                EXPECT_EQ ((int) invocation->id, (int) *c.id);
                EXPECT_EQ (invocation->amount, c.amount);
            }
        }
        EXPECT_EQ (table.keysOf (rowOf ("nudgeStartBack")), "F5");
        EXPECT_EQ (table.keysOf (rowOf ("loop")), "P");
        EXPECT_EQ (table.keysOf (rowOf ("pause")), "none") << "P was the pause's";
        EXPECT_EQ (table.keysOf (rowOf ("saveOutput")), "CTRL + K");
        EXPECT_EQ (table.tooltip (Id::loop), "Loop the sample [P]");
    };
    expectKeys (keys);
    expectKeys (KeyTable::fromText (keys.toText()));

    for (const auto* numbered : { "selectLoop", "openRecent" })
        EXPECT_FALSE (KeyTable::canChoose (rowOf (numbered))) << numbered;
    keys.choose (rowOf ("halve"), juce::KeyPress (juce::KeyPress::escapeKey, 0, 0));
    EXPECT_EQ (idRunBy (keys, juce::KeyPress ('h', 0, 'h')), Id::halve);

    // Given back its own key, a row is the table's again and nothing of it is written.
    keys.choose (rowOf ("nudgeStartBack"), juce::KeyPress (juce::KeyPress::leftKey, 0, 0));
    EXPECT_FALSE (keys.toText().contains ("nudgeStartBack"));
    keys.restoreDefaults();
    EXPECT_TRUE (keys.isDefault());
    EXPECT_EQ (keys.toText(), "");
    EXPECT_EQ (idRunBy (keys, juce::KeyPress ('p', 0, 'p')), Id::pause);
}

// Kept text edited by hand or by another version: a line that does not read leaves its row as the
// table has it; an amount the row never gives is refused.
TEST (KeyTable, LinesThatDoNotReadLeaveTheirRowsAlone)
{
    const auto keys = KeyTable::fromText ("pause typed 107 0\n"            // K pauses
                                          "noSuchCommand typed 120 0\n"
                                          "selectLoop typed 120 1\n"       // numbered: not one by one
                                          "stepSpeed exact 65 0 1000\n"    // not an amount of the row
                                          "halve exact 65 4096 0\n"        // not a modifier
                                          "doubleLength typed 9 0\n"       // a control character
                                          "zoomIn typed x 0\n"
                                          "zoomOut typed 99999999999 0\n"
                                          "reset typed 107 0 0\n");
    using commands::Id;
    EXPECT_EQ (idRunBy (keys, juce::KeyPress ('k', 0, 'k')), Id::pause);
    for (const auto* row : { "stepSpeed", "halve", "doubleLength", "zoomIn", "zoomOut", "reset" })
        EXPECT_EQ (keys.keysOf (rowOf (row)), commands::table()[rowOf (row)].keys) << row;
    EXPECT_EQ (idRunBy (keys, juce::KeyPress ('x', 0, 'x')), std::nullopt);
}

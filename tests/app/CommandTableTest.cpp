#include "CommandTable.h"

#include <gtest/gtest.h>

#include <map>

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
    std::map<juce::String, juce::String> claimed;
    for (const auto& entry : commands::table())
        for (const auto& key : entry.bindings)
        {
            for (const bool upperCase : { false, true })
            {
                const auto press = pressOf (key, upperCase);
                const auto invocation = commands::invocationFor (press);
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
             { juce::KeyPress ('?', shift, '?'), Id::keyList, 0 },
             // A letter held with CTRL or ALT is no command of its own.
             { juce::KeyPress ('o', ctrl, 'o'), std::nullopt, 0 },
             { juce::KeyPress ('l', juce::ModifierKeys::altModifier, 'l'), std::nullopt, 0 },
             { juce::KeyPress (juce::KeyPress::upKey, ctrl, 0), std::nullopt, 0 },
             { juce::KeyPress ('q', 0, 'q'), std::nullopt, 0 } })
    {
        SCOPED_TRACE (c.key.getTextDescription());
        const auto invocation = commands::invocationFor (c.key);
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
    EXPECT_EQ (commands::tooltip (commands::Id::open), "Open an audio file [O]");
    EXPECT_EQ (commands::tooltip (commands::Id::saveOutput), "Save the current output as a WAV file [CTRL + S]");
}

// The README's key table is the table's own, so that what it says is what the keys do.
TEST (CommandTable, TheReadmeListsEveryKey)
{
    const auto readme = juce::File (VARNEL_SOURCE_DIR).getChildFile ("README.md").loadFileAsString();
    ASSERT_TRUE (readme.isNotEmpty());
    EXPECT_TRUE (readme.contains (commands::markdownTable())) << "The README's key table should read:\n"
                                                              << commands::markdownTable();
}

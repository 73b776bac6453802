/*
 * Holds, for each command-table row, either nothing (the table's keys) or the user's chosen list,
 * and answers lookups, key-list text and tooltips through keysIn, which picks between the two.
 * choose builds the new keys, takes them off every row, then forgets rows that match the table
 * again; toText writes only chosen rows and fromText reads them back, checking each field against
 * the table.
 */
#include "KeyTable.h"

#include <algorithm>

namespace
{
using commands::Key;

const commands::Command& rowAt (size_t row)
{
    return commands::table()[row];
}

bool sameKey (const Key& a, const Key& b)
{
    // The amount counts too: the same press with another step is another key.
    return a.match == b.match && a.code == b.code && a.modifiers == b.modifiers && a.amount == b.amount;
}

bool sameKeys (const std::vector<Key>& a, const std::vector<Key>& b)
{
    // The four-iterator form compares lengths as well, and order matters: the same keys in another
    // order are a choice of their own.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), sameKey);
}

// The amount of the row's second step (SHIFT: 100 ms for 10 ms), if it has one.
std::optional<double> shiftedAmount (const commands::Command& row)
{
    // The first binding's amount is the row's plain step; the first binding with any other amount
    // is its second step.
    for (const auto& key : row.bindings)
        if (key.amount != row.bindings.front().amount)
            return key.amount;
    return std::nullopt;
}

bool isAmountOf (const commands::Command& row, double amount)
{
    return std::any_of (row.bindings.begin(), row.bindings.end(), [amount] (const Key& key) { return key.amount == amount; });
}

// A character typed without CTRL, ALT or COMMAND is kept as the character (SHIFT makes "?" on
// most layouts); any other key by its code and modifiers.
Key keyFor (const juce::KeyPress& press, double amount)
{
    const auto mods = press.getModifiers();
    const auto character = press.getTextCharacter();
    // DEL and characters below space are kept by code, like keys that type nothing.
    if (character >= ' ' && character != 127 && ! (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
        return { Key::Match::character, (int) juce::CharacterFunctions::toLowerCase (character), 0, amount };
    // Codes below 128 are lowercased, so 'A' (65) is stored as 'a' (97); only the modifiers in
    // commands::heldModifiers are kept.
    const int code = press.getKeyCode() < 128 ? (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) press.getKeyCode())
                                              : press.getKeyCode();
    return { Key::Match::exact, code, mods.getRawFlags() & commands::heldModifiers, amount };
}

juce::KeyPress pressOf (const Key& key)
{
    if (key.match == Key::Match::exact)
        return juce::KeyPress (key.code, key.modifiers, 0);
    return juce::KeyPress (key.code, 0, (juce::juce_wchar) key.code);
}

juce::String describe (const Key& key)
{
    if (key.match == Key::Match::character)
        return key.code == ' ' ? juce::String ("SPACE") : juce::String::charToString ((juce::juce_wchar) key.code).toUpperCase();
    // Exact keys use the framework's description in the list's wording: SPACEBAR reads SPACE and
    // the CURSOR prefix goes.
    return pressOf (key).getTextDescription().toUpperCase().replace ("SPACEBAR", "SPACE").replace ("CURSOR ", "");
}
} // namespace

KeyTable::KeyTable() : chosen (commands::table().size())
{
}

const std::vector<commands::Key>& KeyTable::keysIn (size_t row) const
{
    return chosen[row] ? *chosen[row] : rowAt (row).bindings;
}

std::optional<commands::Invocation> KeyTable::invocationFor (const juce::KeyPress& press) const
{
    // Every row is tried for exact keys before any row for typed characters, so a modifier
    // combination wins over the character it types; within a pass the first row in table order
    // wins.
    for (const auto match : { Key::Match::exact, Key::Match::character })
        for (size_t row = 0; row < chosen.size(); ++row)
            for (const auto& key : keysIn (row))
                if (key.match == match && commands::matches (key, press))
                    return commands::Invocation { rowAt (row).id, key.amount };
    return std::nullopt;
}

bool KeyTable::canChoose (size_t row)
{
    return row < commands::table().size() && ! commands::isNumbered (rowAt (row));
}

bool KeyTable::canBeChosen (const juce::KeyPress& press)
{
    return press.isValid() && ! press.isKeyCode (juce::KeyPress::escapeKey);
}

void KeyTable::choose (size_t row, const juce::KeyPress& press)
{
    if (! canChoose (row) || ! canBeChosen (press))
        return;

    const auto& command = rowAt (row);
    std::vector<Key> keys { keyFor (press, command.bindings.front().amount) };
    const auto shifted = shiftedAmount (command);
    // Only an exact key without SHIFT gets a second step, its SHIFT variant with the row's shifted
    // amount; a typed character gets none, since SHIFT changes the character itself.
    if (shifted && keys.front().match == Key::Match::exact && (keys.front().modifiers & juce::ModifierKeys::shiftModifier) == 0)
        keys.push_back ({ Key::Match::exact, keys.front().code, keys.front().modifiers | juce::ModifierKeys::shiftModifier, *shifted });

    // The key and its SHIFT step leave whichever rows had them.
    for (size_t other = 0; other < chosen.size(); ++other)
    {
        // A copy is written back only when something was taken away, so untouched rows stay on the
        // table's keys; the chosen row itself is overwritten just after.
        auto remaining = keysIn (other);
        remaining.erase (std::remove_if (remaining.begin(), remaining.end(),
                                         [&] (const Key& old) {
                                             return std::any_of (keys.begin(), keys.end(), [&] (const Key& taken) {
                                                 return commands::matches (old, pressOf (taken));
                                             });
                                         }),
                         remaining.end());
        if (remaining.size() != keysIn (other).size())
            chosen[other] = remaining;
    }
    chosen[row] = keys;
    // Losing a key may leave another row equal to the table's again, and choosing a row's own
    // default makes that row equal too.
    forgetRowsAsTheTableHasThem();
}

void KeyTable::forgetRowsAsTheTableHasThem()
{
    for (size_t row = 0; row < chosen.size(); ++row)
        if (chosen[row] && sameKeys (*chosen[row], rowAt (row).bindings))
            chosen[row].reset();
}

void KeyTable::restoreDefaults()
{
    std::fill (chosen.begin(), chosen.end(), std::nullopt);
}

bool KeyTable::isDefault() const
{
    return std::none_of (chosen.begin(), chosen.end(), [] (const auto& keys) { return keys.has_value(); });
}

juce::String KeyTable::keysOf (size_t row) const
{
    if (! chosen[row])
        return rowAt (row).keys;
    // The row's first step only: its SHIFT step is in its name.
    juce::StringArray names;
    // Only keys carrying the row's first amount are named, so a chosen key and its SHIFT step show
    // as one; a row emptied by choose shows "none".
    for (const auto& key : *chosen[row])
        if (key.amount == rowAt (row).bindings.front().amount)
            names.add (describe (key));
    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (" / ");
}

std::vector<std::pair<juce::String, juce::String>> KeyTable::rows() const
{
    std::vector<std::pair<juce::String, juce::String>> list;
    for (size_t row = 0; row < chosen.size(); ++row)
        list.emplace_back (keysOf (row), rowAt (row).name);
    return list;
}

juce::String KeyTable::tooltip (commands::Id id) const
{
    const auto& command = commands::command (id);
    jassert (command.tooltip != nullptr);
    juce::StringArray keys;
    for (size_t row = 0; row < chosen.size(); ++row)
        if (rowAt (row).id == id)
            keys.add (keysOf (row));
    return juce::String (command.tooltip) + " [" + keys.joinIntoString (" / ") + "]";
}

juce::String KeyTable::toText() const
{
    juce::StringArray lines;
    for (size_t row = 0; row < chosen.size(); ++row)
    {
        // Rows on the table's keys are not written, so later changes to the table's defaults still
        // reach them.
        if (! chosen[row])
            continue;
        const juce::String code (rowAt (row).code);
        // An emptied row needs a line of its own; without one it would read back as the table's.
        if (chosen[row]->empty())
            lines.add (code + " none");
        for (const auto& key : *chosen[row])
            lines.add (code + (key.match == Key::Match::character ? " typed " + juce::String (key.code)
                                                                   : " exact " + juce::String (key.code) + " " + juce::String (key.modifiers))
                       + " " + juce::String (key.amount));
    }
    return lines.joinIntoString ("\n");
}

KeyTable KeyTable::fromText (const juce::String& text)
{
    const auto rowOf = [] (const juce::String& code) -> std::optional<size_t> {
        for (size_t row = 0; row < commands::table().size(); ++row)
            if (code == rowAt (row).code && canChoose (row))
                return row;
        return std::nullopt;
    };
    // Digits only, one to ten of them: signs, spaces and empty fields do not read.
    const auto isCount = [] (const juce::String& field) { return field.isNotEmpty() && field.length() <= 10 && field.containsOnly ("0123456789"); };

    KeyTable keys;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        const auto row = rowOf (fields[0]);
        if (! row)
            continue;
        auto& rowKeys = keys.chosen[*row];
        // A "none" line leaves the row empty; key lines for the same row that follow are added to
        // that empty list.
        if (fields[1] == "none" && fields.size() == 2)
        {
            rowKeys.emplace();
            continue;
        }

        const bool typed = fields[1] == "typed", exact = fields[1] == "exact";
        // A typed line has four fields, "code typed char amount", and an exact one five, "code
        // exact code modifiers amount"; fields past the end read as empty, and the size check
        // refuses short lines.
        const int amountField = typed ? 3 : 4;
        const double amount = fields[amountField].getDoubleValue();
        // The amount must be one that a binding of the row already has, so a line cannot add a
        // step.
        if (! (typed || exact) || fields.size() != amountField + 1 || ! isCount (fields[2]) || (exact && ! isCount (fields[3]))
            || ! isAmountOf (rowAt (*row), amount))
            continue;
        const int code = fields[2].getIntValue(), modifiers = exact ? fields[3].getIntValue() : 0;
        if (code <= 0 || (typed && code < ' ') || (modifiers & ~commands::heldModifiers) != 0)
            continue;
        if (! rowKeys)
            rowKeys.emplace();
        rowKeys->push_back ({ typed ? Key::Match::character : Key::Match::exact, code, modifiers, amount });
    }
    keys.forgetRowsAsTheTableHasThem();
    return keys;
}

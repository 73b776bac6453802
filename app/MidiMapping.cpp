/*
 * Turns MIDI messages into Actions through a list of trigger-to-target bindings. actionFor reduces
 * a message to a Trigger and tracks which controllers sit at 64 or more, so that a command runs
 * only on the rise. A pending learn then binds that trigger; otherwise the bindings are searched
 * newest first. bind keeps one target for each exact trigger, and toText and fromText write and
 * read the bindings as one space-separated line each.
 */
#include "MidiMapping.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* triggerKinds[] { "note", "controller", "program" };
constexpr const char* targetKinds[] { "command", "speed", "pitch", "mix" };

// Returns the name's position in the table, or -1 when it is absent; each table lists its names in
// the order of its enum, so the index casts straight to a Kind.
template <size_t count>
int indexOf (const char* const (&names)[count], const juce::String& name)
{
    for (size_t i = 0; i < count; ++i)
        if (name == names[i])
            return (int) i;
    return -1;
}

std::optional<MidiMapping::Trigger> triggerOf (const juce::MidiMessage& message)
{
    using Kind = MidiMapping::Trigger::Kind;
    // A note off gives a trigger too; actionFor later tells a press from a release.
    if (message.isNoteOnOrOff())
        return MidiMapping::Trigger { Kind::note, message.getChannel(), message.getNoteNumber() };
    if (message.isController())
        return MidiMapping::Trigger { Kind::controller, message.getChannel(), message.getControllerNumber() };
    if (message.isProgramChange())
        return MidiMapping::Trigger { Kind::program, message.getChannel(), message.getProgramChangeNumber() };
    return std::nullopt;
}

bool matches (const MidiMapping::Trigger& bound, const MidiMapping::Trigger& incoming)
{
    // A binding on channel 0 matches every channel; kind and number must agree exactly.
    return bound.kind == incoming.kind && bound.number == incoming.number && (bound.channel == 0 || bound.channel == incoming.channel);
}
} // namespace

bool MidiMapping::Trigger::operator== (const Trigger& other) const
{
    return kind == other.kind && channel == other.channel && number == other.number;
}

bool MidiMapping::Target::operator== (const Target& other) const
{
    // Speed, pitch and mix targets compare by kind alone, because their command and amount go
    // unused, so describe lists every trigger bound to, say, pitch.
    return kind == other.kind && (kind != Kind::command || (command == other.command && amount == other.amount));
}

MidiMapping MidiMapping::defaults()
{
    using commands::Id;
    MidiMapping mapping;
    for (auto [controller, command, amount] : { std::tuple { 64, Id::playStop, 0.0 }, std::tuple { 67, Id::stepLoop, 1.0 },
                                                std::tuple { 66, Id::stepLoop, -1.0 } })
        mapping.bind ({ Trigger::Kind::controller, 0, controller }, { Target::Kind::command, command, amount });
    return mapping;
}

void MidiMapping::bind (Trigger trigger, Target target)
{
    // Removes only a binding with exactly this trigger, channel included: a channel 0 binding and
    // a channel 5 binding of one number both stay, and the later one wins in actionFor.
    bound.erase (std::remove_if (bound.begin(), bound.end(), [&] (const auto& binding) { return binding.first == trigger; }),
                 bound.end());
    bound.emplace_back (trigger, target);
}

std::optional<MidiMapping::Action> MidiMapping::actionFor (const juce::MidiMessage& message)
{
    const auto trigger = triggerOf (message);
    if (! trigger)
        return std::nullopt;

    // A press, not its release: a note on, a controller rising to 64 or more, a program change.
    const bool controller = trigger->kind == Trigger::Kind::controller;
    const bool high = controller && message.getControllerValue() >= 64;
    // Example: CC 64 at 100 while not held gives high true and wasHigh false, so it is added to
    // held and counts as a press; another 100 finds it held and is no press; a 0 removes it.
    const bool wasHigh = controller && std::find (held.begin(), held.end(), *trigger) != held.end();
    if (controller && high != wasHigh)
    {
        if (high)
            held.push_back (*trigger);
        else
            held.erase (std::find (held.begin(), held.end(), *trigger));
    }
    // A note off, a controller staying high and a fall below 64 are not presses.
    const bool pressed = message.isNoteOn() || trigger->kind == Trigger::Kind::program || (high && ! wasHigh);

    if (learning)
    {
        // While learning, a note off is ignored, so a learnt note's release cannot rebind; any
        // controller message binds, even one falling below 64.
        if (! pressed && ! controller)
            return std::nullopt;
        // A learnt binding takes channel 0 and so answers every channel.
        bind ({ trigger->kind, 0, trigger->number }, *learning);
        learning.reset();
        return std::nullopt;
    }

    // Newest first, so a later binding overrides an older one that also matches.
    const auto found = std::find_if (bound.rbegin(), bound.rend(), [&] (const auto& binding) { return matches (binding.first, *trigger); });
    if (found == bound.rend())
        return std::nullopt;
    const auto& target = found->second;
    if (target.kind == Target::Kind::command)
        return pressed ? std::optional<Action> (Action { target, target.amount }) : std::nullopt;
    // A note or program change carries no value for a continuous target.
    if (! controller)
        return std::nullopt;

    const double along = message.getControllerValue() / 127.0;
    switch (target.kind)
    {
        // Speed doubles every quarter of the range: 0 gives 25, 64 gives 25 × 2^2.016 ≈ 101.1, and
        // 127 gives 400.
        case Target::Kind::speed: return Action { target, 25.0 * std::exp2 (4.0 * along) };
        // 0 gives -24 and 127 gives 24; 64 gives round(48.38) × 0.5 - 24 = 0.
        case Target::Kind::pitch: return Action { target, std::round (96.0 * along) * 0.5 - 24.0 };
        case Target::Kind::mix: return Action { target, along };
        case Target::Kind::command: break;
    }
    return std::nullopt;
}

juce::String MidiMapping::describe (const Target& target) const
{
    juce::StringArray names;
    // Matches through Target's ==, so every trigger bound to a continuous kind is listed, whatever
    // command and amount it carries.
    for (const auto& [trigger, boundTarget] : bound)
        if (boundTarget == target)
            names.add ((trigger.kind == Trigger::Kind::controller ? juce::String ("CC")
                        : trigger.kind == Trigger::Kind::note     ? juce::String ("note")
                                                                  : juce::String ("program"))
                       + " " + juce::String (trigger.number)
                       + (trigger.channel > 0 ? " (ch " + juce::String (trigger.channel) + ")" : juce::String()));
    return names.joinIntoString (", ");
}

juce::String MidiMapping::toText() const
{
    juce::StringArray lines;
    for (const auto& [trigger, target] : bound)
        lines.add (juce::String (triggerKinds[(int) trigger.kind]) + " " + juce::String (trigger.channel) + " "
                   + juce::String (trigger.number) + " " + targetKinds[(int) target.kind]
                   + (target.kind == Target::Kind::command
                          ? " " + juce::String (commands::command (target.command, target.amount).code) + " " + juce::String (target.amount)
                          : juce::String()));
    return lines.joinIntoString ("\n");
}

MidiMapping MidiMapping::fromText (const juce::String& text)
{
    MidiMapping mapping;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        // Fields missing from a short line read as empty strings.
        const int triggerKind = indexOf (triggerKinds, fields[0]), targetKind = indexOf (targetKinds, fields[3]);
        const int channel = fields[1].getIntValue(), number = fields[2].getIntValue();
        // getIntValue reads junk as 0, so both fields must be digits only, which also rules out
        // negatives; containsOnly accepts an empty string, so an empty number is rejected
        // separately.
        if (triggerKind < 0 || targetKind < 0 || channel < 0 || channel > 16 || number < 0 || number > 127
            || ! fields[1].containsOnly ("0123456789") || ! fields[2].containsOnly ("0123456789") || fields[2].isEmpty())
            continue;
        Target target { (Target::Kind) targetKind };
        if (target.kind == Target::Kind::command)
        {
            const auto id = commands::idOf (fields[4]);
            if (! id)
                continue;
            target.command = *id;
            // A missing or unreadable amount reads as 0.
            target.amount = fields[5].getDoubleValue();
        }
        // When a trigger repeats, bind keeps the later line.
        mapping.bind ({ (Trigger::Kind) triggerKind, channel, number }, target);
    }
    return mapping;
}

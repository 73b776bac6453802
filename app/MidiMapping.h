#pragma once
#include "CommandTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

// Which MIDI messages drive what, without a GUI: a note, a controller or a program change runs a
// command of the key table, or a controller's value sets the speed, the pitch or the mix. "Learn"
// binds the next message to a target. Kept as text in the preferences. [message thread]
class MidiMapping final
{
public:
    struct Trigger
    {
        enum class Kind
        {
            note,
            controller,
            program
        };
        Kind kind = Kind::note;
        int channel = 0; // 1 to 16; 0 for any
        int number = 0;  // the note, controller or program

        bool operator== (const Trigger& other) const;
    };

    struct Target
    {
        enum class Kind
        {
            command,
            speed, // 25 % to 400 % over the controller's range, evenly in octaves
            pitch, // -24 to 24 semitones, in half steps
            mix
        };
        Kind kind = Kind::command;
        commands::Id command = commands::Id::playStop;
        double amount = 0.0; // the command's, as a key gives it

        bool operator== (const Target& other) const;
    };

    // What a message asks for: a command (on a note's press, a controller's rise to 64 or more, a
    // program change), or a value for the speed, pitch or mix from a controller.
    struct Action
    {
        Target target;
        double value = 0.0; // speed in percent, pitch in semitones, mix 0..1
    };

    // A two-button pedal as most send it (the sustain and soft pedals' controllers, 64 and 67):
    // play / stop, and the next loop; the sostenuto pedal (66), the previous loop.
    static MidiMapping defaults();

    std::optional<Action> actionFor (const juce::MidiMessage& message);

    // The next note, controller or program change is bound to the target, in place of whatever
    // it was bound to; nothing runs from it.
    void learn (Target target) { learning = target; }
    bool isLearning() const noexcept { return learning.has_value(); }
    // The target being learnt; only while learning.
    const Target& learnt() const { return *learning; }

    // One binding a line: "controller 0 64 command playStop 0"; lines that do not read are left out.
    juce::String toText() const;
    static MidiMapping fromText (const juce::String& text);

    const std::vector<std::pair<Trigger, Target>>& bindings() const noexcept { return bound; }
    // The triggers bound to the target, as a person reads them: "CC 64", "note 60 (ch 2)".
    juce::String describe (const Target& target) const;

private:
    void bind (Trigger trigger, Target target);

    std::vector<std::pair<Trigger, Target>> bound;
    std::optional<Target> learning;
    std::vector<Trigger> held; // controllers at 64 or more: a command runs on the rise only
};

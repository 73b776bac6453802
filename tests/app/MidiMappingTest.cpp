// MIDI as a musician's hands-free control: a pedal's presses run commands, knobs set the speed,
// the pitch and the mix, "learn" binds the next control moved, and the mapping is kept.

#include "AppFixture.h"
#include "MidiMapping.h"

using namespace app_test;

namespace
{
using Target = MidiMapping::Target;
using Kind = MidiMapping::Target::Kind;

std::optional<commands::Id> commandOf (const std::optional<MidiMapping::Action>& action)
{
    if (! action || action->target.kind != Kind::command)
        return std::nullopt;
    return action->target.command;
}
} // namespace

// A two-button pedal works out of the box: its press runs the command, its release nothing.
TEST (MidiMapping, ThePedalsPressesRunTheirCommandsOnce)
{
    auto mapping = MidiMapping::defaults();
    using commands::Id;
    struct Step { juce::MidiMessage message; std::optional<Id> runs; double amount; };
    for (const auto& step : { Step { juce::MidiMessage::controllerEvent (1, 64, 127), Id::playStop, 0.0 },
                              Step { juce::MidiMessage::controllerEvent (1, 64, 100), std::nullopt, 0.0 },
                              Step { juce::MidiMessage::controllerEvent (1, 64, 0), std::nullopt, 0.0 },
                              Step { juce::MidiMessage::controllerEvent (5, 64, 127), Id::playStop, 0.0 },
                              Step { juce::MidiMessage::controllerEvent (1, 67, 127), Id::stepLoop, 1.0 },
                              Step { juce::MidiMessage::controllerEvent (1, 66, 127), Id::stepLoop, -1.0 },
                              Step { juce::MidiMessage::noteOn (1, 60, 0.8f), std::nullopt, 0.0 } })
    {
        const auto action = mapping.actionFor (step.message);
        EXPECT_EQ (commandOf (action), step.runs) << step.message.getDescription();
        if (action)
        {
            EXPECT_EQ (action->value, step.amount);
        }
    }
    // The key list's rows for the previous and the next loop name their own pedal.
    EXPECT_EQ (mapping.describe ({ Kind::command, Id::stepLoop, -1.0 }), "CC 66");
    EXPECT_EQ (mapping.describe ({ Kind::command, Id::stepLoop, 1.0 }), "CC 67");
    EXPECT_EQ (MidiMapping::fromText (mapping.toText()).describe ({ Kind::command, Id::stepLoop, -1.0 }), "CC 66");
}

// Learning binds the next note, controller or program change, in place of what it drove; a
// knob learnt for the speed, pitch or mix sets it across the knob's range.
TEST (MidiMapping, LearningBindsTheNextControlAndKnobsSetValues)
{
    auto mapping = MidiMapping::defaults();
    mapping.learn ({ Kind::command, commands::Id::keepLoop, 0.0 });
    EXPECT_FALSE (mapping.actionFor (juce::MidiMessage::noteOff (3, 60)).has_value());
    EXPECT_TRUE (mapping.isLearning()) << "a release learns nothing";
    EXPECT_FALSE (mapping.actionFor (juce::MidiMessage::noteOn (3, 60, 1.0f)).has_value()) << "the learnt press runs nothing";
    EXPECT_FALSE (mapping.isLearning());
    EXPECT_EQ (commandOf (mapping.actionFor (juce::MidiMessage::noteOn (9, 60, 0.5f))), commands::Id::keepLoop);
    EXPECT_EQ (mapping.describe ({ Kind::command, commands::Id::keepLoop, 0.0 }), "note 60");

    mapping.learn ({ Kind::command, commands::Id::reset, 0.0 });
    mapping.actionFor (juce::MidiMessage::controllerEvent (1, 64, 127));
    EXPECT_EQ (mapping.describe ({ Kind::command, commands::Id::playStop, 0.0 }), "") << "the pedal drives reset now, not play";

    for (const auto kind : { Kind::speed, Kind::pitch, Kind::mix })
    {
        mapping.learn ({ kind });
        mapping.actionFor (juce::MidiMessage::controllerEvent (1, 20 + (int) kind, 10));
    }
    struct Case { Kind kind; int value; double expected; };
    for (const auto& c : { Case { Kind::speed, 0, 25.0 }, Case { Kind::speed, 127, 400.0 }, Case { Kind::pitch, 0, -24.0 },
                           Case { Kind::pitch, 127, 24.0 }, Case { Kind::pitch, 64, 0.0 }, Case { Kind::mix, 127, 1.0 } })
    {
        const auto action = mapping.actionFor (juce::MidiMessage::controllerEvent (1, 20 + (int) c.kind, c.value));
        ASSERT_TRUE (action.has_value());
        EXPECT_EQ (action->target.kind, c.kind);
        EXPECT_NEAR (action->value, c.expected, 1e-9) << c.value;
    }
    EXPECT_NEAR (mapping.actionFor (juce::MidiMessage::controllerEvent (1, 20 + (int) Kind::speed, 64))->value, 100.0, 2.0);

    const auto again = MidiMapping::fromText (mapping.toText());
    EXPECT_EQ (again.toText(), mapping.toText());
    EXPECT_EQ (again.bindings().size(), mapping.bindings().size());
}

TEST (MidiMapping, LinesThatDoNotReadAreLeftOut)
{
    const auto mapping = MidiMapping::fromText ("controller 0 64 command playStop 0\n"
                                                "controller 0 300 command playStop 0\n"
                                                "note 17 60 command playStop 0\n"
                                                "note 0 60 command noSuchCommand 0\n"
                                                "whistle 0 60 command playStop 0\n"
                                                "program 2 5 speed\n");
    ASSERT_EQ (mapping.bindings().size(), 2u);
    EXPECT_EQ (mapping.describe ({ Kind::speed }), "program 5 (ch 2)");
}

namespace
{
class AppMidi : public AppTest
{
protected:
    void play (const juce::MidiMessage& message)
    {
        model->audio().midiInbox().handleIncomingMidiMessage (nullptr, message);
        pumpMessages();
    }
};
} // namespace

// Hands on the instrument: the pedal starts playback and steps through the loops, a knob learnt
// for the speed sets it, and what was learnt is there at the next start.
TEST_F (AppMidi, APedalAndAKnobDriveTheWindowAndTheLearntMappingIsKept)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
    ui->markRegion (10000, 20000);
    ui->press ('m');
    ui->markRegion (30000, 40000);
    ui->press ('m');

    play (juce::MidiMessage::controllerEvent (1, 64, 127));
    play (juce::MidiMessage::controllerEvent (1, 64, 0));
    EXPECT_TRUE (ui->player.isActive()) << "the pedal plays";
    EXPECT_EQ (ui->playButton.getToggleState(), true);
    play (juce::MidiMessage::controllerEvent (1, 67, 127));
    EXPECT_EQ (ui->loops.activeIndex(), 0) << "the second button steps to the next loop";
    play (juce::MidiMessage::controllerEvent (1, 67, 0));
    play (juce::MidiMessage::controllerEvent (1, 67, 127));
    EXPECT_EQ (ui->loops.activeIndex(), 1);

    model->learnMidi ({ Kind::speed });
    play (juce::MidiMessage::controllerEvent (2, 7, 90));
    play (juce::MidiMessage::controllerEvent (2, 7, 0));
    EXPECT_EQ (ui->session.state().sound.speedPercent, 25.0);
    EXPECT_EQ (ui->speedSlider.getValue(), 25.0) << "the slider shows it";

    destroy();
    build();
    EXPECT_EQ (model->midi().describe ({ Kind::speed }), "CC 7");
}

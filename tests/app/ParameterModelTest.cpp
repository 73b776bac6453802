#include "ParameterModel.h"

#include <gtest/gtest.h>

namespace
{
struct Heard
{
    float pitchA, formantA, pitchB, formantB;
    bool operator== (const Heard& o) const
    {
        return pitchA == o.pitchA && formantA == o.formantA && pitchB == o.pitchB && formantB == o.formantB;
    }
};

Heard heard (const Feeder& f)
{
    return { f.pitchA.load(), f.formantA.load(), f.pitchB.load(), f.formantB.load() };
}
} // namespace

// The model alone, without a window: what it holds and what the feeder plays agree after every
// step.
TEST (ParameterModel, EditsTheSelectedConfigurationAndTheFeederPlaysBoth)
{
    Feeder feeder;
    ParameterModel model (feeder);

    model.setPitch (5.0);
    model.setFormant (-3.0);
    model.select (1);
    model.setPitch (-1.0);
    EXPECT_EQ (heard (feeder), (Heard { 5.0f, -3.0f, -1.0f, 0.0f })) << "selecting B changed nothing A plays";
    EXPECT_EQ (model.configuration (0).pitch, 5.0);
    EXPECT_EQ (model.selectedConfiguration().pitch, -1.0);

    // Naturalise acts on the selected configuration at once, and on the other at its next pitch.
    model.setNaturalise (true);
    EXPECT_EQ (heard (feeder), (Heard { 5.0f, -3.0f, -1.0f, 1.0f }));
    model.select (0);
    EXPECT_EQ (model.selectedConfiguration().formant, -3.0);
    model.setPitch (2.0);
    EXPECT_EQ (heard (feeder), (Heard { 2.0f, -2.0f, -1.0f, 1.0f }));
    model.setNaturalise (false);
    model.setPitch (4.0);
    EXPECT_EQ (model.selectedConfiguration().formant, -2.0) << "switched off, the formant stays";

    model.setSpeed (-18.0);
    model.setMix (0.5);
    EXPECT_EQ (feeder.speedValue.load(), -18.0f);
    EXPECT_EQ (feeder.mixAmount.load(), 0.5f);

    model.select (1);
    model.setNaturalise (true);
    model.reset();
    EXPECT_EQ (heard (feeder), (Heard { 0.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (feeder.speedValue.load(), 0.0f);
    EXPECT_EQ (feeder.mixAmount.load(), 0.0f);
    EXPECT_EQ (model.selectedIndex(), 0);
    EXPECT_TRUE (model.naturalises()) << "reset leaves naturalise as it was";
}

// The fine tune sounds on top of both pitches, leaves what the controls show and the formants
// alone, stays within 50 cents, never pushes a pitch past the engines' 24 semitones, and
// survives a reset.
TEST (ParameterModel, TheFineTuneRaisesBothPitchesAndNothingElse)
{
    Feeder feeder;
    ParameterModel model (feeder);
    model.setPitch (5.0);
    model.select (1);
    model.setPitch (24.0);

    model.setFineTune (-23.0);
    EXPECT_EQ (heard (feeder), (Heard { 4.77f, 0.0f, 23.77f, 0.0f }));
    EXPECT_EQ (model.configuration (0).pitch, 5.0) << "the control still shows the semitones";

    model.setFineTune (80.0);
    EXPECT_EQ (model.fineTuneCents(), 50.0);
    EXPECT_EQ (heard (feeder), (Heard { 5.5f, 0.0f, 24.0f, 0.0f })) << "B stays at the engines' limit";

    model.setPitch (-3.0);
    EXPECT_EQ (feeder.pitchB.load(), -2.5f) << "a new pitch keeps the fine tune";
    model.reset();
    EXPECT_EQ (model.fineTuneCents(), 50.0);
    EXPECT_EQ (heard (feeder), (Heard { 0.5f, 0.0f, 0.5f, 0.0f }));
}

/*
 * Tests the public handle interface. It covers creation result codes and frame sizes by rate and
 * channel count, full cleanup when any single allocation fails, the choice of mode, sample-rate
 * changes, setter ranges and conversions, queue result codes with freeze and reset, and the error
 * texts. The shared check expectNoEngine covers a handle left without an engine: every int
 * operation answers varnelNotInitialised, except changeSampleRate, which answers varnelOk. A
 * failed creation, a refused mode and a rejected rate change all leave a non-null handle of that
 * kind, and destroying it reports varnelInstanceDoesNotExist.
 */
#include "EngineMemory.h"
#include "VarnelInspector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// One creation attempt: the rate and channel count passed in, the code expected back and, on
// success, the expected frame size.
struct CreationCase
{
    int sampleRate;
    int channels;
    int expectedResult;
    int expectedFrameSize; // 0 when creation fails
};

class CreationTest : public ::testing::TestWithParam<CreationCase> {};

// Every int-returning operation of a handle without an engine answers "not initialised".
void expectNoEngine (Varnel* varnel)
{
    float frame[8] {};
    EXPECT_EQ (varnel->reset(), varnelNotInitialised);
    EXPECT_EQ (varnel->process(), varnelNotInitialised);
    EXPECT_EQ (varnel->flush(), varnelNotInitialised);
    EXPECT_EQ (varnel->framesAvailable(), varnelNotInitialised);
    EXPECT_EQ (varnel->framesNeeded(), varnelNotInitialised);
    EXPECT_EQ (varnel->readOutput (frame, 1), varnelNotInitialised);
    EXPECT_EQ (varnel->writeInput (frame, 1, 0), varnelNotInitialised);
    EXPECT_EQ (varnel->setPitchSemitones (1), varnelNotInitialised);
    EXPECT_EQ (varnel->setPitchPercent (100), varnelNotInitialised);
    EXPECT_EQ (varnel->setFormantSemitones (1), varnelNotInitialised);
    EXPECT_EQ (varnel->setFormantPercent (100), varnelNotInitialised);
    EXPECT_EQ (varnel->setSpeedPercent (50), varnelNotInitialised);
    EXPECT_EQ (varnel->getNumChannels(), varnelNotInitialised);
    // setFreeze returns nothing, so for a handle without an engine the call only has to return.
    varnel->setFreeze (true);
    // A rate change on a handle without an engine reports success but builds nothing, as the next
    // check shows.
    EXPECT_EQ (varnel->changeSampleRate (44100), varnelOk);
    EXPECT_EQ (VarnelInspector::core (varnel), nullptr);
}
} // namespace

// Rates are checked before channels: the row with rate 0 and 0 channels expects the rate error.
TEST_P (CreationTest, ChecksRateThenChannelsAndSizesTheFrame)
{
    const CreationCase c = GetParam();
    Varnel* varnel = nullptr;
    ASSERT_EQ (createVarnel (&varnel, c.sampleRate, c.channels, 1), c.expectedResult);
    // Creation leaves a handle even when it fails.
    ASSERT_NE (varnel, nullptr);

    if (c.expectedResult == varnelOk)
    {
        // Right after creation, framesNeeded is twice the frame size; at 48000 that is 2 × 1024 =
        // 2048.
        EXPECT_EQ (varnel->framesNeeded(), 2 * c.expectedFrameSize);
        EXPECT_EQ (varnel->framesAvailable(), 0);
        EXPECT_EQ (varnel->getNumChannels(), c.channels);
        EXPECT_EQ (destroyVarnel (&varnel), varnelOk);
    }
    else
    {
        expectNoEngine (varnel);
        // A handle without an engine is destroyed with varnelInstanceDoesNotExist, but the pointer
        // is still nulled, as checked below.
        EXPECT_EQ (destroyVarnel (&varnel), varnelInstanceDoesNotExist);
    }
    EXPECT_EQ (varnel, nullptr);
    // Destroying again through the nulled pointer gives the same code.
    EXPECT_EQ (destroyVarnel (&varnel), varnelInstanceDoesNotExist);
}

// These rows mark the bounds. Rates 32000 to 196000 and 1 to 8 channels are accepted. The frame
// size is 1024 up to 48000, 2048 from 48001 to 87999, and 4096 from 88000 up.
INSTANTIATE_TEST_SUITE_P (RatesAndChannels, CreationTest, ::testing::Values (
    CreationCase { 31999, 2, varnelIncompatibleSampleRate, 0 },
    CreationCase { 196001, 2, varnelIncompatibleSampleRate, 0 },
    CreationCase { 0, 0, varnelIncompatibleSampleRate, 0 },
    CreationCase { 44100, 0, varnelIncorrectChannels, 0 },
    CreationCase { 44100, 9, varnelIncorrectChannels, 0 },
    CreationCase { 32000, 1, varnelOk, 1024 },
    CreationCase { 48000, 2, varnelOk, 1024 },
    CreationCase { 48001, 2, varnelOk, 2048 },
    CreationCase { 87999, 3, varnelOk, 2048 },
    CreationCase { 88000, 2, varnelOk, 4096 },
    CreationCase { 191999, 2, varnelOk, 4096 },
    CreationCase { 192000, 8, varnelOk, 4096 },
    CreationCase { 196000, 2, varnelOk, 4096 }));

TEST (VarnelCreation, EveryFailedAllocationReleasesAllAndLeavesNoEngine)
{
    for (const int mode : { varnelClassicMode, varnelFineMode })
    {
        // The allocation counter is read around one successful creation to learn how many
        // allocations an engine in this mode makes.
        const long long before = varnel::engineAllocationCount();
        {
            ScopedVarnel probe (44100, 2, 1, mode);
            ASSERT_EQ (probe.result, varnelOk);
        }
        const int allocationsPerEngine = (int) (varnel::engineAllocationCount() - before);
        ASSERT_GT (allocationsPerEngine, 40);

        // Fail each allocation in turn; LeakSanitizer reports anything left behind.
        for (int successes = 0; successes < allocationsPerEngine; ++successes)
        {
            // The first successes allocations are allowed to succeed and the next one fails. The
            // limit is lifted (-1) as soon as creation returns, so the checks and destroyVarnel
            // run with allocation working again.
            varnel::failEngineAllocationsAfter (successes);
            Varnel* varnel = nullptr;
            const int result = createVarnelInMode (&varnel, 44100, 2, 1, mode);
            varnel::failEngineAllocationsAfter (-1);

            // Whichever allocation fails, creation reports varnelOutOfMemory and leaves a handle
            // without an engine.
            ASSERT_EQ (result, varnelOutOfMemory) << "mode " << mode << ", allocation " << successes;
            ASSERT_NE (varnel, nullptr);
            expectNoEngine (varnel);
            EXPECT_EQ (destroyVarnel (&varnel), varnelInstanceDoesNotExist);
            EXPECT_EQ (varnel, nullptr);
        }
    }
}

// The mode is chosen at creation and kept through a change of rate; createVarnel makes the
// classic mode, and an unknown mode is refused with an instance but no engine.
TEST (VarnelCreation, ModesAreChosenAtCreationAndKept)
{
    ScopedVarnel classic (44100, 2);
    // createVarnel, like ScopedVarnel's default, makes the classic mode, which has no fine state.
    EXPECT_EQ (classic.core().fine, nullptr);

    ScopedVarnel fine (44100, 2, 1, varnelFineMode);
    ASSERT_EQ (fine.result, varnelOk);
    EXPECT_NE (fine.core().fine, nullptr);
    // The fine state survives the rebuild for a new rate.
    ASSERT_EQ (fine->changeSampleRate (96000), varnelOk);
    EXPECT_NE (fine.core().fine, nullptr);

    Varnel* unknown = nullptr;
    // Mode 2 is not a known mode, so it is refused as out of range.
    EXPECT_EQ (createVarnelInMode (&unknown, 44100, 2, 1, 2), varnelValueOutOfRange);
    expectNoEngine (unknown);
    EXPECT_EQ (destroyVarnel (&unknown), varnelInstanceDoesNotExist);
}

TEST (VarnelCreation, ChangeSampleRateRebuildsWithDefaultsOrLeavesNoEngine)
{
    // Low quality and 3 channels, so that the check after the rate change can see both kept.
    ScopedVarnel varnel (44100, 3, 0);
    ASSERT_EQ (varnel->setPitchSemitones (7), varnelOk);

    // At 64000 the frame is 2048, so framesNeeded is 4096. The channel count and quality flag are
    // kept, while the pitch returns to 1 and its semitone memory is unset.
    ASSERT_EQ (varnel->changeSampleRate (64000), varnelOk);
    EXPECT_EQ (varnel->framesNeeded(), 4096);
    EXPECT_EQ (varnel->getNumChannels(), 3);
    EXPECT_EQ (varnel.core().qualityFlag, 0);
    EXPECT_EQ (varnel.core().pitch, 1.0f);
    EXPECT_EQ (varnel.core().pitchSemitoneMemory, VarnelCore::unsetMemory);

    // A rejected rate reports the failure and leaves a handle without an engine.
    EXPECT_EQ (varnel->changeSampleRate (20000), varnelIncompatibleSampleRate);
    // The failed change leaves the handle in the same state as a failed creation.
    expectNoEngine (varnel.get());
}

TEST (VarnelSetters, RangesAndResults)
{
    ScopedVarnel varnel (44100, 2);
    // Each case pairs a call with its expected code and a label for the failure message.
    struct Case { std::function<int (Varnel&)> call; int expected; const char* what; };
    const std::vector<Case> cases {
        { [] (Varnel& v) { return v.setPitchSemitones (24.0f); }, varnelOk, "pitch +24" },
        { [] (Varnel& v) { return v.setPitchSemitones (-24.0f); }, varnelOk, "pitch -24" },
        { [] (Varnel& v) { return v.setPitchSemitones (24.001f); }, varnelValueOutOfRange, "pitch 24.001" },
        { [] (Varnel& v) { return v.setPitchSemitones (-24.001f); }, varnelValueOutOfRange, "pitch -24.001" },
        { [] (Varnel& v) { return v.setPitchPercent (25.0f); }, varnelOk, "pitch 25 %" },
        { [] (Varnel& v) { return v.setPitchPercent (400.0f); }, varnelOk, "pitch 400 %" },
        { [] (Varnel& v) { return v.setPitchPercent (24.9f); }, varnelValueOutOfRange, "pitch 24.9 %" },
        { [] (Varnel& v) { return v.setPitchPercent (NAN); }, varnelValueOutOfRange, "pitch NaN %" },
        { [] (Varnel& v) { return v.setFormantSemitones (-24.0f); }, varnelOk, "formant -24" },
        { [] (Varnel& v) { return v.setFormantSemitones (25.0f); }, varnelValueOutOfRange, "formant 25" },
        { [] (Varnel& v) { return v.setFormantPercent (400.0f); }, varnelOk, "formant 400 %" },
        { [] (Varnel& v) { return v.setFormantPercent (401.0f); }, varnelValueOutOfRange, "formant 401 %" },
        { [] (Varnel& v) { return v.setSpeedPercent (800.0f); }, varnelOk, "speed 800 %" },
        { [] (Varnel& v) { return v.setSpeedPercent (varnelLowestSpeedPercent); }, varnelOk, "lowest speed" },
        { [] (Varnel& v) { return v.setSpeedPercent (6.24f); }, varnelValueOutOfRange, "speed 6.24 %" },
        { [] (Varnel& v) { return v.setSpeedPercent (0.001f); }, varnelValueOutOfRange, "speed 0.001 %" },
        { [] (Varnel& v) { return v.setSpeedPercent (6e-34f); }, varnelValueOutOfRange, "speed 6e-34 %" },
        { [] (Varnel& v) { return v.setSpeedPercent (INFINITY); }, varnelValueOutOfRange, "speed infinite" },
        { [] (Varnel& v) { return v.setSpeedPercent (0.0f); }, varnelValueOutOfRange, "speed 0 %" },
        { [] (Varnel& v) { return v.setSpeedPercent (800.5f); }, varnelValueOutOfRange, "speed 800.5 %" },
        { [] (Varnel& v) { return v.setSpeedPercent (-50.0f); }, varnelValueOutOfRange, "speed -50 %" },
    };
    // Accepted ranges: pitch and formant ±24 semitones or 25 to 400%, and speed from
    // varnelLowestSpeedPercent to 800%. NaN percent values, zero, negative and infinite speeds are
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ (c.call (*varnel.get()), c.expected) << c.what;
}

TEST (VarnelSetters, ConvertAndRememberValues)
{
    ScopedVarnel varnel (44100, 2);
    VarnelCore& core = varnel.core();

    // Semitones s become the ratio 2^(s/12): +24 gives 4 and -24 gives 0.25.
    varnel->setPitchSemitones (24);
    EXPECT_FLOAT_EQ (core.pitch, 4.0f);
    varnel->setPitchSemitones (-24);
    EXPECT_FLOAT_EQ (core.pitch, 0.25f);

    // A rejected value leaves parameter and memory alone.
    EXPECT_EQ (varnel->setPitchSemitones (30), varnelValueOutOfRange);
    EXPECT_FLOAT_EQ (core.pitch, 0.25f);
    // The semitone memory holds the last accepted value, -24, not the refused 30.
    EXPECT_EQ (core.pitchSemitoneMemory, -24.0f);

    // A repeated value (and NaN) returns at once without applying.
    varnel->setSpeedPercent (100);
    // Speed is poked straight to 2.0, so a repeat call that skipped applying leaves it visible.
    core.speed = 2.0f;
    EXPECT_EQ (varnel->setSpeedPercent (100), varnelOk);
    EXPECT_EQ (core.speed, 2.0f);
    // NaN counts as a repeat: it returns varnelOk and changes nothing.
    EXPECT_EQ (varnel->setSpeedPercent (NAN), varnelOk);
    EXPECT_EQ (core.speed, 2.0f);
    EXPECT_EQ (varnel->setSpeedPercent (50), varnelOk);
    EXPECT_FLOAT_EQ (core.speed, 0.5f);

    // A percent setter marks the semitone memory stale, so the same semitones apply again.
    varnel->setPitchSemitones (5);
    // 150% sets the pitch ratio to 1.5 directly and marks the semitone memory stale.
    varnel->setPitchPercent (150);
    EXPECT_FLOAT_EQ (core.pitch, 1.5f);
    varnel->setPitchSemitones (5);
    EXPECT_FLOAT_EQ (core.pitch, std::pow (2.0f, 5.0f / 12.0f));

    varnel->setFormantSemitones (12);
    // The formant is stored as a reciprocal: 12 semitones gives a ratio of 2, stored as 0.5; 25%
    // gives 0.25, stored as 4.
    EXPECT_FLOAT_EQ (core.formantReciprocal, 0.5f);
    varnel->setFormantPercent (25);
    EXPECT_FLOAT_EQ (core.formantReciprocal, 4.0f);
    EXPECT_EQ (core.formantSemitoneMemory, VarnelCore::staleMemory);
    varnel->setFormantSemitones (12);
    EXPECT_FLOAT_EQ (core.formantReciprocal, 0.5f);
}

TEST (VarnelQueues, ResultCodesOfReadWriteAndFreeze)
{
    ScopedVarnel varnel (44100, 2);
    float frames[8] { 1, 2, 3, 4, 5, 6, 7, 8 };

    // A null source is refused before anything is queued.
    EXPECT_EQ (varnel->writeInput (nullptr, 4, 0), varnelNullInput);
    EXPECT_EQ (varnel.core().pendingInput, 0);
    EXPECT_EQ (varnel->writeInput (frames, 4, 0), varnelOk);
    EXPECT_EQ (varnel.core().pendingInput, 4);

    EXPECT_EQ (varnel->readOutput (frames, 0), varnelOk);
    // Reading 0 frames succeeds even when nothing is available, but 1 frame is too many.
    EXPECT_EQ (varnel->readOutput (frames, 1), varnelTooManyFramesRequested);

    // At 44100 a fresh engine needs 2048 frames, and 4 pending frames do not lower that here.
    EXPECT_EQ (varnel->framesNeeded(), 2048);
    varnel->setFreeze (true);
    // A frozen engine asks for no input.
    EXPECT_EQ (varnel->framesNeeded(), 0);

    // Reset clears audio state and freeze, and keeps the parameters.
    varnel->setPitchSemitones (3);
    varnel->setFormantSemitones (-3);
    varnel->setSpeedPercent (70);
    EXPECT_EQ (varnel->reset(), varnelOk);
    EXPECT_EQ (varnel.core().pendingInput, 0);
    EXPECT_FALSE (varnel.core().frozen);
    EXPECT_EQ (varnel->framesNeeded(), 2048);
    EXPECT_EQ (varnel->framesAvailable(), 0);
    EXPECT_FLOAT_EQ (varnel.core().pitch, std::pow (2.0f, 3.0f / 12.0f));
    // Formant -3 semitones is a ratio of 2^(-3/12), whose reciprocal is 2^(3/12).
    EXPECT_FLOAT_EQ (varnel.core().formantReciprocal, std::pow (2.0f, 3.0f / 12.0f));
    EXPECT_FLOAT_EQ (varnel.core().speed, 0.7f);
}

TEST (VarnelText, ErrorTextsAndVersion)
{
    const std::vector<std::pair<int, std::string>> texts {
        { varnelIncorrectChannels, "Incorrect number of channels." },
        { varnelOutOfMemory, "Out of memory." },
        { varnelInstanceDoesNotExist, "Instance does not exist." },
        { varnelIncompatibleSampleRate, "Incompatible sample rate." },
        { varnelNotInitialised, "Not initialised." },
        { varnelValueOutOfRange, "Value out of range." },
        { varnelTooManyFramesRequested, "Too Many Frames Requested." },
        { varnelNullInput, "Null buffer pointer." },
        { 0, "" },
        { 12345, "" },
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ (std::string (getVarnelErrorText (code)), text) << code;

    // One buffer, overwritten by each call.
    const char* first = getVarnelErrorText (varnelOutOfMemory);
    // The two calls return the same pointer, so the earlier text is overwritten.
    EXPECT_EQ (getVarnelErrorText (0), first);
    // After the second call, the text first pointed to is now empty.
    EXPECT_STREQ (first, "");

    EXPECT_EQ (getVarnelVersion(), 329220);
}

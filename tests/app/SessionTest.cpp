#include "OutputName.h"
#include "Session.h"
#include "SessionMemory.h"
#include "SpeedLaw.h"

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

Heard heard (const Player& f)
{
    return { f.pitchA.load(), f.formantA.load(), f.pitchB.load(), f.formantB.load() };
}

// A session over a player with nothing loaded, keeping its memory in a scratch folder.
struct SessionFixture
{
    SessionFixture() { folder.createDirectory(); }
    ~SessionFixture() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("varnel-session");
    Player player;
    Transport transport { player };
    Session model { player, transport, folder };
};
} // namespace

// The model alone, without a window: what it holds and what the player plays agree after every
// step.
TEST (Session, EditsTheSelectedConfigurationAndThePlayerPlaysBoth)
{
    SessionFixture fixture;
    auto& player = fixture.player;
    auto& model = fixture.model;

    model.setPitch (5.0);
    model.setFormant (-3.0);
    model.select (1);
    model.setPitch (-1.0);
    EXPECT_EQ (heard (player), (Heard { 5.0f, -3.0f, -1.0f, 0.0f })) << "selecting B changed nothing A plays";
    EXPECT_EQ (model.state().sound.configurations[0].pitch, 5.0);
    EXPECT_EQ (model.state().selectedConfiguration().pitch, -1.0);

    // Naturalise acts on the selected configuration at once, and on the other at its next pitch.
    model.setNaturalise (true);
    EXPECT_EQ (heard (player), (Heard { 5.0f, -3.0f, -1.0f, 1.0f }));
    model.select (0);
    EXPECT_EQ (model.state().selectedConfiguration().formant, -3.0);
    model.setPitch (2.0);
    EXPECT_EQ (heard (player), (Heard { 2.0f, -2.0f, -1.0f, 1.0f }));
    model.setNaturalise (false);
    model.setPitch (4.0);
    EXPECT_EQ (model.state().selectedConfiguration().formant, -2.0) << "switched off, the formant stays";

    model.setSpeedPercent (-50.0);
    model.setMix (0.5);
    EXPECT_EQ (player.speedPercent.load(), -50.0f);
    EXPECT_EQ (player.mixAmount.load(), 0.5f);

    model.select (1);
    model.setNaturalise (true);
    model.reset();
    EXPECT_EQ (heard (player), (Heard { 0.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (player.speedPercent.load(), 100.0f);
    EXPECT_EQ (player.mixAmount.load(), 0.0f);
    EXPECT_EQ (model.state().selected, 0);
    EXPECT_TRUE (model.state().naturalise) << "reset leaves naturalise as it was";
}

// The fine tune sounds on top of both pitches, leaves what the controls show and the formants
// alone, stays within 50 cents, never pushes a pitch past the engines' 24 semitones, and
// survives a reset.
TEST (Session, TheFineTuneRaisesBothPitchesAndNothingElse)
{
    SessionFixture fixture;
    auto& player = fixture.player;
    auto& model = fixture.model;
    model.setPitch (5.0);
    model.select (1);
    model.setPitch (24.0);

    model.setFineTune (-23.0);
    EXPECT_EQ (heard (player), (Heard { 4.77f, 0.0f, 23.77f, 0.0f }));
    EXPECT_EQ (model.state().sound.configurations[0].pitch, 5.0) << "the control still shows the semitones";

    model.setFineTune (80.0);
    EXPECT_EQ (model.state().sound.fineTuneCents, 50.0);
    EXPECT_EQ (heard (player), (Heard { 5.5f, 0.0f, 24.0f, 0.0f })) << "B stays at the engines' limit";

    model.setPitch (-3.0);
    EXPECT_EQ (player.pitchB.load(), -2.5f) << "a new pitch keeps the fine tune";
    model.reset();
    EXPECT_EQ (model.state().sound.fineTuneCents, 50.0);
    EXPECT_EQ (heard (player), (Heard { 0.5f, 0.0f, 0.5f, 0.0f }));
}

// What the memory keeps of a state comes back whole: every field a record holds, the loops to
// the frame, at another rate too; what it does not hold (the file's identity) stays.
TEST (SessionMemory, ARecordGivesBackTheStateItWasTakenFrom)
{
    SessionState state;
    state.sound.configurations = { SoundSettings::Configuration { 3.0, -2.0 }, SoundSettings::Configuration { -7.5, 4.0 } };
    state.sound.fineTuneCents = -23.0;
    state.sound.mix = 0.25;
    state.sound.speedPercent = -60.0;
    state.selected = 1;
    state.naturalise = true;
    state.looping = false;
    state.needle = 36000;
    state.loops.add (48000, 96000);
    state.loops.add (12345, 54321);
    state.loops.rename (0, "intro");
    state.trainer = { 60.0, 10.0, 3, 90.0, true };

    const auto record = session_memory::recordOf (state, 48000.0);
    SessionState opened;
    opened.file = juce::File ("/elsewhere/renamed.wav");
    const auto back = session_memory::restored (opened, record, 48000.0, 10 * 48000);
    auto again = session_memory::recordOf (back, 48000.0);
    again.audioFile = record.audioFile;
    EXPECT_TRUE (again == record);
    EXPECT_EQ (back.loops.loops(), state.loops.loops());
    EXPECT_EQ (back.loops.activeIndex(), state.loops.activeIndex());
    EXPECT_EQ (back.needle, state.needle);
    EXPECT_EQ (back.selected, 0) << "a file opens with A selected";
    EXPECT_EQ (back.file, opened.file);
    EXPECT_EQ (back.sound.speedPercent, state.sound.speedPercent);

    // At another rate the loops land on the nearest frames.
    const auto at44 = session_memory::restored (opened, record, 44100.0, 10 * 44100);
    EXPECT_EQ (at44.loops.loops()[0].start, 11342); // 12345 frames at 48 kHz: 0.2571875 s
    EXPECT_EQ (at44.needle, 33075);

    // Values a damaged or hand-made record may hold are brought within what the controls take.
    FileRecord wild;
    wild.position = 1e9;
    wild.fineTuneCents = 80.0;
    wild.speed = 1000.0;
    const auto held = session_memory::restored ({}, wild, 48000.0, 1000);
    EXPECT_EQ (held.needle, 999);
    EXPECT_EQ (held.sound.fineTuneCents, SoundSettings::fineTuneLimit);
    EXPECT_EQ (held.sound.speedPercent, 400.0);
}

// A file's memory is written once the changes pause, not at every value of a drag, and never
// when nothing it keeps has changed.
TEST (Session, TheMemoryIsWrittenWhenTheChangesPause)
{
    SessionFixture fixture;
    auto& model = fixture.model;
    juce::AudioBuffer<float> audio (1, 48000);
    audio.clear();
    ASSERT_TRUE (fixture.player.installSample (std::move (audio), 48000.0, EngineMode::classic));
    model.fileLoaded (juce::File ("/music/take.wav"), "f00d");
    const auto written = fixture.folder.getChildFile ("f00d.json");
    EXPECT_FALSE (written.exists()) << "opening changes nothing";

    // A drag: a change at every tick of 20 ms.
    juce::uint32 now = 1000;
    for (int value = 1; value <= 10; ++value, now += 20)
    {
        model.setMix (value / 10.0);
        model.rememberIfSettled (now);
    }
    model.rememberIfSettled (now + Session::pauseMilliseconds - 40);
    EXPECT_FALSE (written.exists()) << "not yet settled";
    model.rememberIfSettled (now + Session::pauseMilliseconds);
    ASSERT_TRUE (written.existsAsFile());

    written.deleteFile();
    model.setMix (1.0); // the value it has
    model.rememberIfSettled (now + 2 * Session::pauseMilliseconds);
    model.rememberIfSettled (now + 4 * Session::pauseMilliseconds);
    EXPECT_FALSE (written.exists()) << "nothing kept changed";

    model.setPitch (2.0);
    model.rememberIfSettled (0, true);
    EXPECT_TRUE (written.existsAsFile()) << "at once, when the file is left";
}

// "save output" offers the song's name and what was changed of it.
TEST (OutputName, NamesTheSongAndWhatWasChanged)
{
    struct Case { const char* file; double speed, pitchA, pitchB, mix; const char* name; };
    for (const Case c : { Case { "/music/Song.mp3", 100, 0, 0, 0, "Song.wav" },
                          Case { "/music/Song.mp3", 80, -2, 0, 0, "Song - 80% -2st.wav" },
                          Case { "/music/Solo take.flac", 87.5, 0.5, 0, 0, "Solo take - 87.5% +0.5st.wav" },
                          Case { "/music/Song.mp3", -50, 0, 0, 0, "Song - -50%.wav" },
                          Case { "/music/Song.mp3", 100, 3, -5, 1, "Song - -5st.wav" },
                          Case { "", 80, -2, 0, 0, "output.wav" } })
    {
        SessionState state;
        if (*c.file != 0)
            state.file = juce::File (c.file);
        state.sound.speedPercent = c.speed;
        state.sound.configurations[0].pitch = c.pitchA;
        state.sound.configurations[1].pitch = c.pitchB;
        state.sound.mix = c.mix;
        EXPECT_EQ (suggestedOutputName (state), c.name) << c.file;
    }
}

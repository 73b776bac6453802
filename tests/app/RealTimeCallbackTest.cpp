#include "AppFixture.h"
#include "RealTimeGuard.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace app_test;

namespace
{
constexpr int blockFrames = 512;

// The application's audio callback on a thread of its own, paced a little faster than real time,
// each block inside a real-time guard. The device manager holds its callback lock around every
// callback, and so does this thread; the guard covers only what the application does.
class GuardedAudioThread
{
public:
    explicit GuardedAudioThread (AudioHost& h) : host (h), thread ([this] { run(); }) {}

    ~GuardedAudioThread()
    {
        finished = true;
        thread.join();
    }

    int blocks() const { return rendered.load(); }
    bool allFinite() const { return ! nonFinite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, blockFrames);
        while (! finished.load())
        {
            {
                const juce::ScopedLock sl (host.devices().getAudioCallbackLock());
                const realtime_guard::Scope guard;
                host.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
            }
            for (int ch = 0; ch < 2; ++ch)
                if (! std::isfinite (block.getMagnitude (ch, 0, blockFrames)))
                    nonFinite = true;
            ++rendered;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    AudioHost& host;
    std::atomic<bool> finished { false }, nonFinite { false };
    std::atomic<int> rendered { 0 };
    std::thread thread;
};

struct Counts
{
    std::size_t allocations = realtime_guard::forbiddenAllocations();
    std::size_t frees = realtime_guard::forbiddenFrees();
    std::size_t locks = realtime_guard::forbiddenLocks();
    std::size_t fileCalls = realtime_guard::forbiddenFileCalls();
};
} // namespace

// The audio thread never waits: while the message thread (this one) records the output, moves
// every control, seeks, loads another file (which closes the recording) and plays it while the rest
// of it is still being decoded, the application's
// callback neither allocates, frees, takes a mutex nor makes a file call, block after block, and
// the message thread never takes the device's callback lock, which the audio thread holds.
TEST_F (AppTest, TheAudioCallbackNeverAllocatesFreesLocksOrTouchesAFile)
{
    load (wavFile ("tone.wav", 2, 3 * 48000));
    // Three minutes at another rate than the device's: resampled as it is decoded, still
    // decoding when it starts to play.
    const auto second = wavFile ("second.wav", 2, 3 * 60 * 44100, 44100);
    answerDialogsWith (folder.getChildFile ("take.wav"));
    click (ui->streamButton);
    click (ui->playButton);
    pumpMessages();
    ASSERT_EQ (ui->streamButton.getButtonText(), "RECORDING");

    const Counts before;
    int audioBlocks = 0;
    bool allFinite = false;
    bool playedWhileDecoding = false;
    const realtime_guard::LockWatch callbackLock (&model->audio().devices().getAudioCallbackLock());
    {
        GuardedAudioThread audio (model->audio());
        juce::Random random (13);
        const auto moveControls = [&] {
            move (ui->pitchSlider, random.nextDouble() * 48.0 - 24.0);
            move (ui->formantSlider, random.nextDouble() * 48.0 - 24.0);
            move (ui->speedSlider, random.nextDouble() * 500.0 - 100.0);
            move (ui->mixSlider, random.nextDouble());
            click (random.nextBool() ? ui->aButton : ui->bButton);
            click (ui->freezeButton);
            click (ui->loopButton);
            ui->player.setStartOrPosition (random.nextInt (48000));
            pumpMessages();
        };
        const auto forSeconds = [&] (double seconds, const std::function<bool()>& until) {
            const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
            while (juce::Time::getMillisecondCounterHiRes() < end && ! until())
                moveControls();
        };

        // Recording, with the controls moving.
        forSeconds (1.5, [] { return false; });
        // A long file loading, then taken over by the audio thread, then playing.
        model->files().load (second);
        forSeconds (20.0, [&] { return ! ui->isLoading(); });
        EXPECT_EQ (ui->currentFileName(), "second.wav");
        EXPECT_EQ (ui->streamButton.getButtonText(), "stream output") << "the load's stop closed the recording";
        click (ui->playButton);
        const auto decoding = ui->player.sharedFrontier();
        playedWhileDecoding = decoding != nullptr && ! decoding->isSettled();
        forSeconds (1.5, [] { return false; });

        allFinite = audio.allFinite();
        audioBlocks = audio.blocks();
    }
    const Counts after;

    EXPECT_GE (audioBlocks, 5 * 48000 / blockFrames) << "several seconds of audio";
    EXPECT_TRUE (allFinite);
    EXPECT_TRUE (playedWhileDecoding);
    EXPECT_EQ (after.allocations - before.allocations, 0u);
    EXPECT_EQ (after.frees - before.frees, 0u);
    EXPECT_EQ (after.locks - before.locks, 0u);
    EXPECT_EQ (after.fileCalls - before.fileCalls, 0u) << "the recording is written by its own thread";
    EXPECT_EQ (callbackLock.takes(), 0u);
}

// Switching the engine mode back and forth while playing and recording: the engines are made on
// the rebuilder's thread and freed on this one; the audio thread only takes them over.
TEST_F (AppTest, SwitchingTheEngineModeNeverAllocatesFreesLocksOrTouchesAFileOnTheAudioThread)
{
    load (wavFile ("tone.wav", 2, 3 * 48000));
    answerDialogsWith (folder.getChildFile ("take.wav"));
    click (ui->streamButton);
    click (ui->playButton);
    pumpMessages();
    ASSERT_EQ (ui->streamButton.getButtonText(), "RECORDING");

    constexpr int switches = 20;
    int takenOver = 0;
    bool allFinite = false;
    const Counts before;
    {
        GuardedAudioThread audio (model->audio());
        for (int i = 0; i < switches; ++i)
        {
            click (ui->fineButton);
            const auto mode = ui->fineButton.getToggleState() ? EngineMode::fine : EngineMode::classic;
            // Offered in the mode, then taken by the audio thread.
            if (pumpUntil ([&] { return ui->player.engineMode() == mode && ! ui->player.hasOffer(); }))
                ++takenOver;
        }
        allFinite = audio.allFinite();
    }
    const Counts after;
    pumpMessages();

    EXPECT_EQ (takenOver, switches);
    EXPECT_TRUE (allFinite);
    EXPECT_TRUE (ui->player.isActive());
    EXPECT_EQ (ui->streamButton.getButtonText(), "RECORDING");
    EXPECT_EQ (after.allocations - before.allocations, 0u);
    EXPECT_EQ (after.frees - before.frees, 0u);
    EXPECT_EQ (after.locks - before.locks, 0u);
    EXPECT_EQ (after.fileCalls - before.fileCalls, 0u);
}

/*
 * Covers both ways the app writes its output as WAV. Streaming writes the blocks the test renders
 * during playback, at the device rate in 16 bits. Saving renders the region offline, and its file
 * is compared byte for byte with a separately built Player given the same sample, region and
 * settings. The helpers drive the window by queuing dialog answers and clicking buttons, read
 * files back, and compare frames with the rendered blocks within a 16-bit tolerance. SlowDisk
 * changes the recorder's static test hooks for one scope. Each test checks the stream button's
 * text and colour as a recording moves between idle, waiting and recording.
 */
#include "AppFixture.h"
#include "OfflineRender.h"

using namespace app_test;

namespace
{
// The stream button's colours for "stream output", "waiting play" and "RECORDING", in that order,
// as `expectIndication` checks them.
const juce::Colour darkslategrey { 0xff2f4f4f };
const juce::Colour darkgoldenrod { 0xffb8860b };
const juce::Colour red { 0xffff0000 };

// One 16-bit step, and a little more for the rounding of the two conversions.
constexpr float sixteenBitTolerance = 2.0f / 32768.0f;

// When a file cannot be read, the rate and bits stay zero and the buffer stays empty. Checks
// against `deviceRate` then fail instead of crashing.
struct WavContent
{
    double rate = 0.0;
    int bits = 0;
    juce::AudioBuffer<float> audio;
};

WavContent readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // Passing true lets the format delete the released stream if it cannot make a reader from it,
    // so a non-WAV file leaks nothing.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    WavContent content { reader->sampleRate, (int) reader->bitsPerSample,
                         juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples) };
    // Reads every frame from frame 0 into the buffer. The two flags fill both left and right from
    // the reader's channels.
    reader->read (&content.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return content;
}

// The largest difference between the file's frames and the blocks, channel by channel.
float largestDifference (const juce::AudioBuffer<float>& file, const std::vector<juce::AudioBuffer<float>>& blocks)
{
    // `frame` is where the current block starts in the file. The caller must first check that the
    // file holds at least as many frames as the blocks, or `getSample` reads past its end.
    float largest = 0.0f;
    int frame = 0;
    for (const auto& block : blocks)
    {
        // Only the file's channels are compared, so a mono file is checked against channel 0 of
        // each stereo block alone.
        for (int ch = 0; ch < file.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (file.getSample (ch, frame + i) - block.getSample (ch, i)));
        frame += block.getNumSamples();
    }
    return largest;
}

// The frame count a complete recording of these blocks must have; each test asserts the file
// length against it before comparing samples.
int totalFrames (const std::vector<juce::AudioBuffer<float>>& blocks)
{
    int frames = 0;
    for (const auto& block : blocks)
        frames += block.getNumSamples();
    return frames;
}

// Runs the message loop until the condition holds; generous, for a loaded machine.
bool eventually (const std::function<bool()>& condition)
{
    // Runs up to fifteen rounds of `pumpUntil` and stops at the first that succeeds. It returns
    // the condition's own value afterwards, so a condition that became true during the last round
    // still counts.
    for (int i = 0; i < 15 && ! pumpUntil (condition); ++i)
    {
    }
    return condition();
}

// The recording's writer pauses before each chunk it takes, as on a stalled disk, and may have
// a smaller FIFO, until the end of the scope.
struct SlowDisk
{
    // Both hooks are static, so they affect the recorder opened while this object lives. The
    // destructor puts both back to 0, their value outside a SlowDisk, so one test's slow disk
    // cannot slow the next.
    explicit SlowDisk (int delayPerChunkMs, int fifoFrames = 0)
    {
        BlockRecorder::testDelayPerChunkMs = delayPerChunkMs;
        BlockRecorder::testCapacityFrames = fifoFrames;
    }
    ~SlowDisk()
    {
        BlockRecorder::testDelayPerChunkMs = 0;
        BlockRecorder::testCapacityFrames = 0;
    }
};

class AppOutputFiles : public AppTest
{
protected:
    // Chooses `file` in the stream dialog.
    void stream (const juce::File& file)
    {
        // The answer has to be queued before the click, because the click is what opens the file
        // dialog.
        answerDialogsWith (file);
        click (ui->streamButton);
    }

    // The tone loaded and playing, its transport change taken over.
    void loadAndPlay()
    {
        load (wavFile ("tone.wav"));
        // Pumping after the click lets the message thread take the transport change before any
        // block is rendered.
        click (ui->playButton);
        pumpMessages();
    }

    void save (const juce::File& file)
    {
        answerDialogsWith (file);
        click (ui->saveButton);
        pumpMessages();
    }

    // Each `renderBlock` stands in for one device callback. The vector keeps them in the order a
    // recording writes them, which is the order `largestDifference` walks.
    std::vector<juce::AudioBuffer<float>> renderBlocks (int count)
    {
        std::vector<juce::AudioBuffer<float>> blocks;
        for (int i = 0; i < count; ++i)
            blocks.push_back (renderBlock());
        return blocks;
    }

    void expectIndication (const char* text, juce::Colour colour)
    {
        EXPECT_EQ (ui->streamButton.getButtonText(), text);
        EXPECT_EQ (ui->streamButton.findColour (juce::TextButton::buttonColourId), colour) << text;
    }

    // What varnel-render's path gives for the app's current sample, region and settings, in the
    // engine mode.
    juce::File referenceRender (const juce::File& source, const juce::String& name, EngineMode mode)
    {
        // A fresh Player loaded from the same file at the device rate and in the given mode. It
        // shares no state with the app's player.
        Player reference;
        juce::WavAudioFormat wav;
        {
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (source.createInputStream().release(), true));
            EXPECT_TRUE (reference.loadSample (*reader, deviceRate, mode));
        }
        auto& app = ui->player;
        reference.setRegionEnd (app.regionEnd.load());
        reference.setStartOrPosition (app.regionStart.load());
        // Each atomic is copied by load and store, so the reference takes the app player's values
        // at the moment of the call.
        for (auto [to, from] : { std::pair { &reference.pitchA, &app.pitchA }, { &reference.pitchB, &app.pitchB },
                                 { &reference.formantA, &app.formantA }, { &reference.formantB, &app.formantB },
                                 { &reference.speedPercent, &app.speedPercent }, { &reference.mixAmount, &app.mixAmount } })
            to->store (from->load());

        const auto file = folder.getChildFile (name);
        // Deleting first makes sure an earlier reference file is not written into or left in
        // place.
        file.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), deviceRate,
                                 (unsigned) reference.sample().getNumChannels(), 16, {}, 0));
        EXPECT_TRUE (offline_render::renderRegion (reference, writer.get(), {}));
        return file;
    }
};
} // namespace

TEST_F (AppOutputFiles, StreamWaitsWhileStoppedThenRecordsEveryRenderedBlockFromThePlay)
{
    load (wavFile ("tone.wav"));
    expectIndication ("stream output", darkslategrey);

    const auto out = folder.getChildFile ("stream.wav");
    stream (out);
    expectIndication ("waiting play", darkgoldenrod);
    ASSERT_TRUE (ui->output.isRecording());
    EXPECT_EQ (ui->preferences.getValue ("save"), folder.getFullPathName());

    // These three blocks are rendered before play, and none of them is in `blocks`. The exact
    // length check below proves nothing was written while stopped.
    renderBlocks (3); // stopped: nothing written
    click (ui->playButton);
    pumpMessages();
    expectIndication ("RECORDING", red);

    const auto blocks = renderBlocks (40);
    // Taken just before the click, so the check below only counts dialogs opened by closing the
    // recording.
    const int calls = dialogCalls();
    click (ui->streamButton);
    EXPECT_EQ (dialogCalls(), calls) << "closing a recording opens no dialog";
    EXPECT_FALSE (ui->output.isRecording());
    expectIndication ("stream output", darkslategrey);
    EXPECT_EQ (ui->saveButton.findColour (juce::TextButton::buttonColourId), darkslategrey);
    EXPECT_TRUE (ui->player.isActive()) << "the recording ends, not the playback";

    const auto file = readWav (out);
    EXPECT_EQ (file.rate, deviceRate);
    EXPECT_EQ (file.bits, 16);
    ASSERT_EQ (file.audio.getNumChannels(), 2);
    // Exactly the 40 blocks rendered while recording, with nothing before play and nothing after
    // the close.
    ASSERT_EQ (file.audio.getNumSamples(), totalFrames (blocks));
    EXPECT_LE (largestDifference (file.audio, blocks), sixteenBitTolerance);
    // Without this, a file of silence could match blocks of silence.
    EXPECT_GT (file.audio.getMagnitude (0, file.audio.getNumSamples()), 0.1f);
}

TEST_F (AppOutputFiles, StreamWhilePlayingRecordsAtOnceAndAPauseLeavesNoGap)
{
    loadAndPlay();
    renderBlocks (10);

    const auto out = folder.getChildFile ("stream.wav");
    // The existing file is replaced: the comparison below would fail if the text stayed at its
    // start.
    out.replaceWithText ("an older file, replaced without asking");
    stream (out);
    expectIndication ("RECORDING", red);

    // Streaming while already playing shows "RECORDING" at once and takes the very next block.
    auto blocks = renderBlocks (12);
    click (ui->pauseButton);
    auto paused = renderBlocks (20);
    blocks.push_back (std::move (paused.front())); // the pause's fade-out plays, and is recorded
    // the rest is silence, not written
    click (ui->pauseButton);
    for (auto& block : renderBlocks (12))
        blocks.push_back (std::move (block));
    click (ui->streamButton);

    const auto file = readWav (out);
    ASSERT_EQ (file.audio.getNumSamples(), totalFrames (blocks));
    EXPECT_LE (largestDifference (file.audio, blocks), sixteenBitTolerance);
}

TEST_F (AppOutputFiles, ARecordingEndsWithTheRegionAndHoldsTheEnginesTail)
{
    const int sampleFrames = 9600;
    load (wavFile ("short.wav", 2, sampleFrames));
    // With looping off, playback ends at the region's end and stops the recording on its own.
    click (ui->loopButton); // off
    const auto out = folder.getChildFile ("stream.wav");
    stream (out);
    click (ui->playButton);
    pumpMessages();

    std::vector<juce::AudioBuffer<float>> blocks;
    // The 200-block cap turns a player that never stops into a failed assertion instead of a hang.
    for (int i = 0; i < 200 && ui->player.isActive(); ++i)
        blocks.push_back (renderBlock());
    ASSERT_FALSE (ui->player.isActive());
    pumpMessages();

    EXPECT_FALSE (ui->output.isRecording());
    expectIndication ("stream output", darkslategrey);
    EXPECT_EQ (ui->playButton.getButtonText(), "play");

    const auto file = readWav (out);
    ASSERT_EQ (file.audio.getNumSamples(), totalFrames (blocks));
    // The engines go on sounding after the last sample frame, so a file that stopped at 9600
    // frames would have cut that tail off.
    EXPECT_GT (file.audio.getNumSamples(), sampleFrames) << "the engines' remaining output is in the file";
    EXPECT_LE (largestDifference (file.audio, blocks), sixteenBitTolerance);
}

TEST_F (AppOutputFiles, AMonoSampleOnAStereoDeviceGivesAMonoFileOfTheLeftChannelAtTheDeviceRate)
{
    // A one-channel sample at 44100 Hz played on the stereo device. The file still takes the
    // device rate, with a single channel copied from the blocks' left channel.
    load (wavFile ("mono.wav", 1, 44100, 44100.0));
    click (ui->playButton);
    pumpMessages();
    const auto out = folder.getChildFile ("mono-out.wav");
    stream (out);
    const auto blocks = renderBlocks (20);
    click (ui->streamButton);

    const auto file = readWav (out);
    EXPECT_EQ (file.rate, deviceRate);
    ASSERT_EQ (file.audio.getNumChannels(), 1);
    ASSERT_EQ (file.audio.getNumSamples(), totalFrames (blocks));
    EXPECT_LE (largestDifference (file.audio, blocks), sixteenBitTolerance);
}

TEST_F (AppOutputFiles, ADeviceStopAndQuittingFinishTheFile)
{
    loadAndPlay();

    const auto stopped = folder.getChildFile ("device-stop.wav");
    stream (stopped);
    const auto beforeStop = renderBlocks (8);
    // Releasing the audio resources is how the device stopping reaches the app. It must close the
    // file and stop playback immediately, before any message is pumped.
    model->audio().releaseResources();
    EXPECT_FALSE (ui->output.isRecording());
    EXPECT_FALSE (ui->player.isActive());
    pumpMessages();
    expectIndication ("stream output", darkslategrey);
    EXPECT_EQ (readWav (stopped).audio.getNumSamples(), totalFrames (beforeStop));

    click (ui->playButton);
    pumpMessages();
    const auto quit = folder.getChildFile ("quit.wav");
    stream (quit);
    const auto beforeQuit = renderBlocks (8);
    // Destroying the window mid-recording must finish the file, so its eight blocks can be read
    // back afterwards.
    destroy();
    const auto file = readWav (quit);
    ASSERT_EQ (file.audio.getNumSamples(), totalFrames (beforeQuit));
    EXPECT_LE (largestDifference (file.audio, beforeQuit), sixteenBitTolerance);
}

// The recording keeps its file; the message says which button closes it.
TEST_F (AppOutputFiles, ASaveDuringARecordingIsRefusedWithAMessage)
{
    load (wavFile ("tone.wav"));
    stream (folder.getChildFile ("stream.wav"));

    struct Case
    {
        const char* indication;
        juce::Colour colour;
    };
    for (const auto& c : { Case { "waiting play", darkgoldenrod }, Case { "RECORDING", red } })
    {
        SCOPED_TRACE (c.indication);
        // The second case starts playback and renders two blocks, turning the same open recording
        // from waiting into recording.
        if (c.colour == red)
        {
            click (ui->playButton);
            pumpMessages();
            renderBlocks (2);
        }
        const auto recording = ui->output.recordingFile();
        const int calls = dialogCalls();

        save (folder.getChildFile ("saved.wav"));
        // An unchanged dialog count shows the save was refused before its file dialog opened.
        EXPECT_EQ (dialogCalls(), calls);
        EXPECT_EQ (ui->output.recordingFile(), recording);
        expectIndication (c.indication, c.colour);
        EXPECT_FALSE (folder.getChildFile ("saved.wav").exists());
        EXPECT_EQ (shownMessageTitle(), "A recording is open");
        // The message names the button by its current text, quoted, for example "RECORDING" in
        // quotes while recording.
        EXPECT_TRUE (shownMessageText().contains (juce::String (c.indication).quoted())) << shownMessageText();
        dismissMessages();
    }
}

// The file dialog adds no extension: the output is a WAV file and gets its name.
TEST_F (AppOutputFiles, ANameWithoutTheWavExtensionGetsIt)
{
    load (wavFile ("tone.wav"));

    struct Case
    {
        const char* typed;
        const char* written;
    };
    for (auto* button : { &ui->streamButton, &ui->saveButton })
    {
        // The cases show the rule: ".wav" is recognised in any letter case and kept as typed. Any
        // other ending, including another audio extension, gets ".wav" added after it.
        for (const auto& c : { Case { "take", "take.wav" }, Case { "take.wav", "take.wav" }, Case { "TAKE.WAV", "TAKE.WAV" },
                               Case { "my.take", "my.take.wav" }, Case { "take.mp3", "take.mp3.wav" } })
        {
            SCOPED_TRACE (button->getButtonText() + ": " + c.typed);
            const auto written = folder.getChildFile (c.written);
            // Deleting first makes the read below prove that this click wrote the file.
            written.deleteFile();
            answerDialogsWith (folder.getChildFile (c.typed));
            click (*button);
            pumpMessages();
            // The stream button leaves its file open, and it is only complete once the recording
            // closes.
            if (ui->output.isRecording())
                click (ui->streamButton); // closes the recording

            EXPECT_EQ (readWav (written).rate, deviceRate) << "a WAV file named " << c.written;
            // The typed name exists on disk only when it is already the name written, so no file
            // is ever made under the bare typed name.
            EXPECT_EQ (folder.getChildFile (c.typed).exists(), juce::String (c.typed) == c.written);
        }
    }
}

TEST_F (AppOutputFiles, ASaveDuringPlaybackStopsItFirstAndACancelLeavesItStopped)
{
    load (wavFile ("tone.wav"));
    click (ui->playButton);
    click (ui->freezeButton);
    pumpMessages();
    renderBlocks (4);

    const int calls = dialogCalls();
    // An empty File is the dialog's cancel answer.
    save (juce::File()); // cancelled
    EXPECT_EQ (dialogCalls(), calls + 1);
    // Playback and freeze stop before the dialog opens, and a cancel does not bring them back.
    EXPECT_FALSE (ui->player.isActive());
    EXPECT_FALSE (ui->player.freezeEnabled.load());
    EXPECT_FALSE (ui->freezeButton.getToggleState());
    EXPECT_EQ (ui->playButton.getButtonText(), "play");
    EXPECT_FALSE (ui->playButton.getToggleState());
    EXPECT_FALSE (ui->output.isRecording());
}

// The saved file equals what varnel-render's path makes of the same region and settings, byte
// for byte, whatever the transport flags were before the save.
TEST_F (AppOutputFiles, ASaveRendersTheRegionOnceWithTheCurrentSettings)
{
    struct Case
    {
        const char* name;
        bool loop, freeze, pause;
        double speed; // percent; negative runs backwards
        // Classic unless a case names another mode.
        EngineMode mode = EngineMode::classic;
    };
    // A rising envelope, so that a backwards render shows in the levels.
    auto audio = tones (2, 48000);
    // The level rises from 0.05 to 1 over the file. A forward render gets louder towards its end,
    // and a backwards one gets quieter.
    audio.applyGainRamp (0, audio.getNumSamples(), 0.05f, 1.0f);
    const auto source = audioFile ("rising.wav", audio);

    for (const auto& c : { Case { "loop on", true, false, false, 100.0 },
                           Case { "freeze and pause on", false, true, true, 119.0 },
                           Case { "backwards", true, false, false, -63.0 },
                           // Saved at once, while the playing engines may still be being made.
                           Case { "fine mode", true, false, false, 100.0, EngineMode::fine } })
    {
        SCOPED_TRACE (c.name);
        load (source);
        // A click toggles the button, so it is pressed only when its state differs from the case.
        // The same holds for the loop button below.
        if (ui->fineButton.getToggleState() != (c.mode == EngineMode::fine))
            click (ui->fineButton);
        ui->player.setRegionEnd (40000);
        ui->player.setStartOrPosition (6000);
        move (ui->pitchSlider, 3.0);
        move (ui->speedSlider, c.speed);
        if (ui->loopButton.getToggleState() != c.loop)
            click (ui->loopButton);
        click (ui->playButton);
        pumpMessages();
        if (c.freeze)
            click (ui->freezeButton);
        if (c.pause)
            click (ui->pauseButton);
        // A few blocks are rendered so that the save interrupts a transport that is really
        // running.
        renderBlocks (4);

        const auto out = folder.getChildFile (juce::String ("saved ") + c.name + ".wav");
        save (out);

        EXPECT_FALSE (ui->player.isActive());
        EXPECT_FALSE (ui->output.isRecording());
        expectIndication ("stream output", darkslategrey);
        EXPECT_EQ (ui->playButton.getButtonText(), "play");
        EXPECT_EQ (ui->loopButton.getToggleState(), c.loop);
        EXPECT_EQ (ui->player.loopEnabled.load(), c.loop) << "looping is as it was";
        EXPECT_FALSE (ui->player.freezeEnabled.load());
        EXPECT_FALSE (ui->player.pauseEnabled.load());

        // The reference is built after the save from the app player's current region and settings.
        // The match therefore also shows those settings came through the save unchanged.
        EXPECT_TRUE (out.hasIdenticalContentTo (referenceRender (source, "reference.wav", c.mode)));
        const auto file = readWav (out);
        EXPECT_EQ (file.rate, deviceRate);
        ASSERT_EQ (file.audio.getNumChannels(), 2);
        ASSERT_GT (file.audio.getNumSamples(), 20000);

        // Compares the RMS level of the first and second halves of channel 0. With the rising
        // envelope, only a backwards render is louder in its first half.
        const int half = file.audio.getNumSamples() / 2;
        const bool fallsOff = file.audio.getRMSLevel (0, 0, half) > file.audio.getRMSLevel (0, half, half);
        EXPECT_EQ (fallsOff, c.speed < 0.0) << "backwards, the rising region falls";

        // The end says where the file went and how long it is.
        EXPECT_EQ (shownMessageTitle(), "Saved " + out.getFileName().quoted());
        // The length is shown to one decimal place; for example, 96000 frames at 48000 Hz give
        // "2.0 s".
        const auto where = out.getFullPathName().quoted() + ": " + juce::String (file.audio.getNumSamples() / deviceRate, 1)
                         + " s at 48000 Hz.";
        EXPECT_TRUE (shownMessageText().endsWith (where)) << shownMessageText();
        dismissMessages();
    }
}

// With the trainer on, "save output" renders the whole schedule as varnel-render --trainer does:
// 50:10:1:70 on a one-second region plays 1/0.5 + 1/0.6 + 1/0.7 seconds.
TEST_F (AppOutputFiles, WithTheTrainerOnASaveRendersEveryRepeatAtItsSpeed)
{
    const auto source = audioFile ("tones.wav", tones (2, 96000));
    load (source);
    // From 12000 to 60000 is 48000 frames: the one-second region of the schedule above at 48000
    // Hz.
    ui->player.setRegionEnd (60000);
    ui->player.setStartOrPosition (12000);
    // At 50 percent, plus 10 per repeat, with a top of 70 percent, the passes run at 50, 60 and 70
    // percent. That is why `offlinePasses` below is 3.
    ui->trainerPanel.onSettingsChanged ({ 50.0, 10.0, 1, 70.0 });
    ui->press ('t');
    ASSERT_TRUE (ui->trainerRuns());

    const auto out = folder.getChildFile ("trained.wav");
    save (out);
    dismissMessages();

    Player reference;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (source.createInputStream().release(), true));
        // The reference is rendered in fine mode, so the byte match holds only if a trainer save
        // also renders in that mode.
        ASSERT_TRUE (reference.loadSample (*reader, deviceRate, EngineMode::fine));
    }
    reference.setRegionEnd (60000);
    reference.setStartOrPosition (12000);
    reference.setPassSpeeds (*SpeedTrainer::make (50.0, 10.0, 1, 70.0).trainer);
    reference.offlinePasses = 3;
    const auto expected = folder.getChildFile ("expected.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (expected.createOutputStream().release(), deviceRate, 2, 16, {}, 0));
        ASSERT_TRUE (offline_render::renderRegion (reference, writer.get(), {}));
    }
    EXPECT_TRUE (out.hasIdenticalContentTo (expected));

    const double seconds = readWav (out).audio.getNumSamples() / deviceRate;
    // 2 + 1.667 + 1.429, about 5.1 s. The tolerance is one block of 512 frames per pass, about 32
    // ms at 48000 Hz.
    EXPECT_NEAR (seconds, 1.0 / 0.5 + 1.0 / 0.6 + 1.0 / 0.7, 3 * 512 / deviceRate);
}

// While a save renders, the live transport shows nothing playing or recording; its progress
// window's "cancel" ends it, and the file that was there before stays as it was.
TEST_F (AppOutputFiles, ASaveShowsOnlyItsProgressAndACancelKeepsTheExistingFile)
{
    // A minute, rendered at the slowest speed: a save that takes a while.
    load (wavFile ("long.wav", 2, 60 * 48000));
    // At 25 percent, the minute-long sample takes four times as long to render, so the progress
    // window stays up long enough to be watched.
    move (ui->speedSlider, 25.0);
    const auto out = folder.getChildFile ("take.wav");
    out.replaceWithText ("the take from yesterday");

    // Watches the buttons while the progress window is up, then presses its cancel button.
    struct SaveWatcher final : juce::Timer
    {
        // The timer fires while the save's progress window runs its modal loop, sampling the
        // buttons every 10 ms.
        explicit SaveWatcher (WindowUnderTest& i) : ui (i) { startTimer (10); }
        void timerCallback() override
        {
            auto* window = ui.output.saveProgressWindow();
            // Ticks before the window exists or turns modal are skipped, so every sample is taken
            // during the render.
            if (window == nullptr || ! window->isCurrentlyModal (false))
                return;
            seen.add (ui.playButton.getButtonText() + " / " + ui.streamButton.getButtonText());
            // Cancelling only after five samples puts the cancel in the middle of the render
            // rather than at its start.
            if (seen.size() == 5)
                window->triggerButtonClick ("cancel");
        }
        WindowUnderTest& ui;
        juce::StringArray seen;
    } watcher (*ui);

    save (out);

    ASSERT_GE (watcher.seen.size(), 5) << "the progress window was up";
    for (const auto& shown : watcher.seen)
        EXPECT_EQ (shown, "play / stream output");
    EXPECT_EQ (out.loadFileAsString(), "the take from yesterday");
    // Only the original "take" file remains, so a cancelled render leaves no temporary file beside
    // it.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "take*").size(), 1) << "no partial file beside it";
    // A cancel shows no message.
    EXPECT_EQ (shownMessage(), nullptr) << shownMessageText();
    EXPECT_FALSE (ui->output.isRecording());
    expectIndication ("stream output", darkslategrey);
}

TEST_F (AppOutputFiles, AnUnwritableFileIsReportedAndNothingStarts)
{
    load (wavFile ("tone.wav"));
    // The parent folder does not exist, so opening the file for writing fails.
    const auto unwritable = folder.getChildFile ("no such folder").getChildFile ("out.wav");

    stream (unwritable);
    EXPECT_FALSE (ui->output.isRecording());
    expectIndication ("stream output", darkslategrey);
    EXPECT_TRUE (shownMessageTitle().contains ("out.wav")) << shownMessageTitle();
    dismissMessages();

    click (ui->playButton);
    pumpMessages();
    renderBlocks (4);
    save (unwritable);
    // The save still stops playback before its dialog, even though the write then fails.
    EXPECT_FALSE (ui->player.isActive()) << "stopped before the dialog";
    EXPECT_TRUE (shownMessageTitle().contains ("out.wav")) << shownMessageTitle();
    EXPECT_FALSE (unwritable.exists());

    // With no writer held, the stream button asks for a file again.
    dismissMessages();
    const int calls = dialogCalls();
    stream (folder.getChildFile ("good.wav"));
    // A failed stream holds nothing open, so the next click opens the dialog again and starts
    // waiting for play.
    EXPECT_EQ (dialogCalls(), calls + 1);
    expectIndication ("waiting play", darkgoldenrod);
}

TEST_F (AppOutputFiles, OutputButtonsDoNothingWithoutASample)
{
    for (auto* button : { &ui->streamButton, &ui->saveButton })
    {
        EXPECT_FALSE (button->isEnabled());
        click (*button);
    }
    // Nor do their keys.
    ui->press ('s');
    // The save shortcut, with the ctrl modifier, is checked as well as the plain key.
    ui->press (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's'));
    EXPECT_EQ (dialogCalls(), 0);
    EXPECT_FALSE (ui->output.isRecording());
}

// Every way of closing writes all the FIFO holds before the file is closed.
TEST_F (AppOutputFiles, EveryCloseWaitsForASlowDiskAndTheFileHoldsEveryBlock)
{
    // 30 ms per chunk, for every case in this test.
    const SlowDisk slowDisk (30);

    struct Case
    {
        const char* name;
        std::function<void()> close;
    };
    for (const auto& c : { Case { "button", [this] { click (ui->streamButton); } },
                           Case { "device stop", [this] { model->audio().releaseResources(); } },
                           Case { "quit", [this] { destroy(); } } })
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a fresh window, and the quit case destroys its own window.
        destroy();
        build();
        loadAndPlay();
        const auto out = folder.getChildFile ("slow.wav");
        stream (out);

        const auto blocks = renderBlocks (30);
        c.close();
        pumpMessages();
        // With no message shown, the slow writer lost nothing: every close waited for the FIFO to
        // drain.
        EXPECT_EQ (shownMessage(), nullptr) << shownMessageText();

        const auto file = readWav (out);
        ASSERT_EQ (file.audio.getNumSamples(), totalFrames (blocks));
        EXPECT_LE (largestDifference (file.audio, blocks), sixteenBitTolerance);
    }
}

TEST_F (AppOutputFiles, AFullFifoDropsBlocksNotTheAudioAndTheCloseSaysHowMuchIsMissing)
{
    loadAndPlay();
    const auto out = folder.getChildFile ("take.wav");
    {
        // Room for two blocks, and a writer far slower than the blocks come.
        const SlowDisk stalledDisk (200, 1024);
        stream (out);
        const auto blocks = renderBlocks (100);
        EXPECT_GT (blocks.back().getMagnitude (0, blocks.back().getNumSamples()), 0.1f) << "the audio goes on";
        expectIndication ("RECORDING", red);
    }
    // 100 blocks of 512 frames, 51200 frames in all.
    const int played = 100 * 512;
    click (ui->streamButton);
    // The report arrives after the close, so the test pumps until a message is shown.
    ASSERT_TRUE (eventually ([] { return shownMessage() != nullptr; }));

    EXPECT_TRUE (ui->player.isActive());
    expectIndication ("stream output", darkslategrey);
    const auto file = readWav (out);
    const int lost = played - file.audio.getNumSamples();
    ASSERT_GT (lost, 0);
    // Dropping whole blocks keeps the written frames a multiple of 512.
    EXPECT_EQ (file.audio.getNumSamples() % 512, 0) << "whole blocks are dropped";
    EXPECT_EQ (shownMessageTitle(), "Part of \"take.wav\" is missing");
    // For example, 24000 lost frames at 48000 Hz are reported as 0.5 s.
    const auto missing = "The recording \"take.wav\" is missing " + juce::String (lost / deviceRate, 1)
                       + " s where the disk could not keep up.";
    EXPECT_TRUE (shownMessageText().endsWith (missing)) << shownMessageText();
}

// A crash during a recording loses at most the last second: the header is rewritten as it goes.
TEST_F (AppOutputFiles, TheFileIsAValidWavWhileTheRecordingRuns)
{
    loadAndPlay();
    const auto out = folder.getChildFile ("stream.wav");
    stream (out);

    // Two and a half seconds.
    const auto blocks = renderBlocks (235);
    // 96000 frames. The 235 blocks make 120320 frames, about 2.5 s, so the file must become
    // readable well before the recording ends.
    const int twoSeconds = (int) (2 * deviceRate);
    ASSERT_TRUE (eventually ([&] { return readWav (out).audio.getNumSamples() >= twoSeconds; }));
    const auto partial = readWav (out);
    EXPECT_EQ (partial.rate, deviceRate);
    ASSERT_LE (partial.audio.getNumSamples(), totalFrames (blocks));
    // 96000 / 512 is 187 whole blocks, or 95744 frames: inside the at least 96000 frames already
    // in the file.
    const std::vector<juce::AudioBuffer<float>> firstBlocks (blocks.begin(), blocks.begin() + twoSeconds / 512);
    EXPECT_LE (largestDifference (partial.audio, firstBlocks), sixteenBitTolerance);

    click (ui->streamButton);
    // Once closed, the file holds all 235 blocks, including those written after the partial read.
    EXPECT_EQ (readWav (out).audio.getNumSamples(), totalFrames (blocks));
}

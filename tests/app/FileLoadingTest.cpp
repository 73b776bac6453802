/*
 * Drives the app's loading path through its fixture, loading by call, by drop and by a dialog's
 * answer, and checks the player, the waveform markers, the buttons, the messages shown and the
 * remembered preferences that follow. Each test works on the fixture's ui, component and model. A
 * load is started, then completed with finishLoading or pumpMessages, so the checks only run after
 * the message loop has carried out the load's results. A slowed WAV format, registered on the
 * model's format manager, makes one load last long enough to show its progress and be cancelled.
 */
#include "AppFixture.h"

using namespace app_test;

namespace
{
// WAV files named *.slow, read as from a slow network folder: every read waits 20 ms.
class SlowWavFormat final : public juce::AudioFormat
{
public:
    // The ".slow" extension is what ties a file to this format, so only the renamed test file is
    // read through it.
    SlowWavFormat() : juce::AudioFormat ("Slow WAV file", ".slow") {}

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        // The WAV reader gets the wrapper instead of the stream itself. The wrapper holds stream
        // in a unique_ptr, so whoever deletes the wrapper also deletes the stream.
        return juce::WavAudioFormat().createReaderFor (new SlowStream (stream), deleteStreamIfOpeningFails);
    }

    // These overrides only answer AudioFormat's pure virtuals. Their values would matter for
    // writing, which this format refuses.
    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    using juce::AudioFormat::createWriterFor;
    // There is no writer. The using-declaration above keeps the base class's other createWriterFor
    // overloads visible beside this override.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    // Forwards every call to source unchanged, apart from adding a wait before each read.
    struct SlowStream final : juce::InputStream
    {
        explicit SlowStream (juce::InputStream* s) : source (s) {}
        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }
        int read (void* destination, int bytes) override
        {
            // The wait is per call, not per byte, so how long a load lasts depends on how many
            // reads the WAV reader makes.
            juce::Thread::sleep (20);
            return source->read (destination, bytes);
        }
        std::unique_ptr<juce::InputStream> source;
    };
};

class AppLoading : public AppTest
{
protected:
    // Clicks play and runs the messages so the click takes effect. Its ASSERTs end only this
    // helper on failure, not the test that called it, so callers go on after a failed start.
    void startPlaying()
    {
        click (ui->playButton);
        pumpMessages();
        ASSERT_TRUE (ui->player.isActive());
        ASSERT_EQ (ui->playButton.getButtonText(), "stop");
    }

    // Frames are counted in the player's sample buffer, after any resampling to the device rate,
    // not in the file.
    void expectLoaded (const juce::String& name, int channels, juce::int64 frames)
    {
        EXPECT_EQ (ui->currentFileName(), name);
        EXPECT_EQ (ui->player.sample().getNumChannels(), channels);
        EXPECT_EQ (ui->player.sample().getNumSamples(), frames);
    }
};
} // namespace

TEST_F (AppLoading, ALoadShowsTheStoppedSampleAtTheDeviceRateWithMarkersAtItsEnds)
{
    click (ui->loopButton); // off: the player takes the button's state
    // Two channels and 44100 frames at 44100 Hz, one second of audio, which the expectation below
    // sees as 48000 frames once loaded.
    const auto file = wavFile ("take.wav", 2, 44100, 44100.0);

    ASSERT_TRUE (loadNow (file));

    expectLoaded ("take.wav", 2, 48000);
    // The region spans the whole loaded sample, from frame 0 to its last frame plus one.
    EXPECT_EQ (ui->player.regionStart.load(), 0);
    EXPECT_EQ (ui->player.regionEnd.load(), 48000);
    EXPECT_EQ (ui->waveform.startMarkerX(), 0);
    EXPECT_EQ (ui->waveform.endMarkerX(), 992);
    EXPECT_FALSE (ui->player.loopEnabled.load());
    // Every one of these four buttons is enabled once a sample is loaded.
    for (auto* button : { &ui->playButton, &ui->pauseButton, &ui->streamButton, &ui->saveButton })
        EXPECT_TRUE (button->isEnabled()) << button->getButtonText();

    // A second load stops playback and freeze, and shows the new sample whole.
    startPlaying();
    // Freeze is switched on so that the second load can be seen to switch it off, both on the
    // button and in the player.
    click (ui->freezeButton);
    ASSERT_TRUE (loadNow (wavFile ("mono.wav", 1, 24000)));
    EXPECT_FALSE (ui->player.isActive());
    EXPECT_FALSE (ui->freezeButton.getToggleState());
    EXPECT_FALSE (ui->player.freezeEnabled.load());
    EXPECT_EQ (ui->playButton.getButtonText(), "play");
    EXPECT_FALSE (ui->playButton.getToggleState());
    expectLoaded ("mono.wav", 1, 24000);
    // The shorter mono sample puts its end marker at the same x, because the sample is shown
    // whole.
    EXPECT_EQ (ui->waveform.endMarkerX(), 992);
}

TEST_F (AppLoading, AFailedLoadStopsPlaybackAndKeepsThePreviousSample)
{
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto nineChannels = wavFile ("nine.wav", 9, 4800); // more than the engines serve

    // A text file and a nine-channel WAV file fail the same way. Each round first loads a good
    // file and starts it playing, so that every failure meets a playing sample.
    for (const auto& bad : { text, nineChannels })
    {
        SCOPED_TRACE (bad.getFileName());
        ASSERT_TRUE (loadNow (wavFile ("good.wav", 2, 9600)));
        startPlaying();

        EXPECT_FALSE (loadNow (bad));

        EXPECT_FALSE (ui->player.isActive());
        expectLoaded ("good.wav", 2, 9600);
        EXPECT_EQ (ui->waveform.endMarkerX(), 992);
        // The button's text is read only after the messages have run.
        pumpMessages();
        EXPECT_EQ (ui->playButton.getButtonText(), "play");
        EXPECT_TRUE (ui->playButton.isEnabled()) << "the previous sample can still be played";
    }
}

TEST_F (AppLoading, ACancelledDialogChangesNothing)
{
    const auto file = wavFile ("tone.wav");
    // load goes through the fixture, which waits for the loading to finish.
    load (file);
    startPlaying();
    // The remembered open and save folders are read beforehand, to show that a cancel stores
    // neither.
    const auto open = ui->preferences.getValue ("open"), save = ui->preferences.getValue ("save");

    // An empty File is what a cancelled dialog hands over.
    fileChosen (juce::File());

    EXPECT_EQ (ui->currentFile(), file);
    EXPECT_TRUE (ui->player.isActive()) << "playback goes on";
    EXPECT_EQ (ui->preferences.getValue ("open"), open);
    EXPECT_EQ (ui->preferences.getValue ("save"), save);
    // wavFile's defaults give two channels and 49600 frames.
    expectLoaded ("tone.wav", 2, 49600);
}

TEST_F (AppLoading, DropsTakeTheFirstFileInAnyReadableFormat)
{
    const auto first = wavFile ("first.wav", 2, 4800), second = wavFile ("second.wav", 1, 9600);
    const auto text = folder.getChildFile ("readme.txt");
    text.replaceWithText ("hello");
    const auto flac = folder.getChildFile ("take.flac");
    juce::FlacAudioFormat flacFormat;
    writeAudio (flacFormat, flac, tones (1, 7200));

    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    // Only the first file decides whether the drop is wanted. Text first refuses, even with a WAV
    // after it, and a WAV first accepts, even with text after it. FLAC counts as readable too.
    for (const auto& [files, interested] : { Case { { text.getFullPathName() }, false },
                                             Case { { text.getFullPathName(), first.getFullPathName() }, false },
                                             Case { { flac.getFullPathName() }, true },
                                             Case { { first.getFullPathName(), text.getFullPathName() }, true } })
        EXPECT_EQ (component->isInterestedInFileDrag (files), interested) << files.joinIntoString (" ");

    // Of three dropped files, only the first is loaded.
    component->filesDropped ({ first.getFullPathName(), second.getFullPathName(), text.getFullPathName() }, 0, 0);
    finishLoading();
    expectLoaded ("first.wav", 2, 4800);
    EXPECT_EQ (ui->currentFile(), first);

    component->filesDropped ({ text.getFullPathName() }, 0, 0);
    finishLoading();
    expectLoaded ("first.wav", 2, 4800);
    EXPECT_EQ (ui->currentFile(), first) << "a refused drop is ignored";

    component->filesDropped ({ flac.getFullPathName() }, 0, 0);
    finishLoading();
    expectLoaded ("take.flac", 1, 7200);
    EXPECT_EQ (ui->currentFile(), flac);
}

TEST_F (AppLoading, ANewDeviceRateReloadsTheCurrentFile)
{
    component->filesDropped ({ wavFile ("tone.wav").getFullPathName() }, 0, 0);
    finishLoading();
    // A region end of 1000 marks the player, because a reload would set it back to the whole
    // sample.
    ui->player.setRegionEnd (1000);

    // Preparing at the rate already in use must not reload, so the marked region stays.
    model->audio().prepareToPlay (512, deviceRate);
    finishLoading();
    EXPECT_EQ (ui->player.regionEnd.load(), 1000) << "the same rate reloads nothing";

    startPlaying();
    model->audio().prepareToPlay (512, 44100.0);
    finishLoading();
    // Written in the same expression the player uses, so the truncating cast rounds alike. With a
    // 48000 Hz device this is close to 49600 × 44100 / 48000 = 45570.
    const int resampled = (int) (49600 / (deviceRate / 44100.0)); // the player's arithmetic
    EXPECT_FALSE (ui->player.isActive());
    expectLoaded ("tone.wav", 2, resampled);
    EXPECT_EQ (ui->player.regionEnd.load(), resampled) << "the region is the whole sample again";
}

TEST_F (AppLoading, AFileThatCannotBeOpenedSaysWhy)
{
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");

    load (text);

    EXPECT_EQ (shownMessageTitle(), "Cannot open \"notes.wav\"");
    EXPECT_TRUE (shownMessageText().contains ("not an audio file")) << shownMessageText();
    EXPECT_FALSE (ui->playButton.isEnabled());
}

TEST_F (AppLoading, WithoutADeviceAFileLoadsAtItsOwnRateAndSaysNothingCanPlay)
{
    // Without an open device the file keeps its own rate, so 44100 frames stay 44100.
    model->audio().devices().closeAudioDevice();

    load (wavFile ("tone.wav", 2, 44100, 44100.0));

    expectLoaded ("tone.wav", 2, 44100);
    EXPECT_EQ (ui->waveform.endMarkerX(), 992);
    EXPECT_EQ (shownMessageTitle(), "No audio device is open");
    EXPECT_TRUE (shownMessageText().contains ("\"settings\"")) << shownMessageText();
    dismissMessages();

    // The save renders at the file's own rate.
    const auto saved = folder.getChildFile ("saved.wav");
    // The next file dialog answers with saved, so the save button writes there without a person
    // choosing.
    answerDialogsWith (saved);
    click (ui->saveButton);
    pumpMessages();
    juce::WavAudioFormat wav;
    // Passing true lets the reader delete the stream if opening fails. Otherwise the reader owns
    // it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (saved.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Only a lower bound is checked on the rendered length, while the rate must match exactly.
    EXPECT_GT (reader->lengthInSamples, 40000);
}

// A load from a slow disk runs while the message thread and the audio go on; after half a second
// it shows its progress, and its cancel button keeps the sample already loaded.
TEST_F (AppLoading, ALongLoadShowsItsProgressAndCancellingKeepsThePreviousSample)
{
    // The format manager takes ownership of the new format. False leaves the default format as it
    // was.
    model->files().formats().registerFormat (new SlowWavFormat(), false);
    const auto slow = folder.getChildFile ("network.slow");
    // Ten seconds of mono at 48000 frames, renamed so that only the slowed format reads it.
    wavFile ("network.wav", 1, 10 * 48000).moveFileTo (slow);
    load (wavFile ("first.wav", 2, 9600));
    startPlaying();

    // Dropping starts the load and returns at once. The checks below run while it is still going
    // on.
    component->filesDropped ({ slow.getFullPathName() }, 0, 0);
    EXPECT_FALSE (ui->player.isActive()) << "playback stops at the start of a load";
    EXPECT_TRUE (ui->isLoading());
    EXPECT_FALSE (ui->loadProgressBar.isVisible()) << "a short load would show nothing";
    // Rendered on the test thread while the load runs, so the audio callback must answer, with
    // silence, instead of waiting for the load.
    EXPECT_EQ (renderBlock().getMagnitude (0, 512), 0.0f) << "the audio callback runs on, silent";

    // pumpUntil runs the message loop until the condition holds or it gives up, returning whether
    // it held.
    ASSERT_TRUE (pumpUntil ([&] { return ui->loadProgressBar.isVisible(); }));
    EXPECT_TRUE (ui->cancelLoadButton.isVisible());
    EXPECT_TRUE (ui->isLoading());
    // Progress must move above zero before the cancel, which shows the load really was reading.
    EXPECT_TRUE (pumpUntil ([&] { return model->files().progress() > 0.0; }));


    click (ui->cancelLoadButton);
    EXPECT_FALSE (ui->isLoading());
    EXPECT_EQ (ui->currentFile().getFileName(), "first.wav") << "a rate change reloads the sample that is loaded";
    // Whatever the cancel started is finished before the checks of what is left on screen.
    finishLoading();
    EXPECT_FALSE (ui->loadProgressBar.isVisible());
    EXPECT_FALSE (ui->cancelLoadButton.isVisible());
    // A cancel is not a failure, so no message is shown.
    EXPECT_EQ (shownMessage(), nullptr) << shownMessageText();
    expectLoaded ("first.wav", 2, 9600);
    startPlaying();
    EXPECT_GT (renderBlock().getMagnitude (0, 512), 0.1f) << "the previous sample plays again";
}

#pragma once
#include "MainContentComponent.h"
#include "MixSlider.h"
#include "ButtonPress.h"
#include "ManualAudioDevice.h"
#include "XErrors.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The window's controls, found by their component IDs as a person finds them by their place, and
// the model behind them, through their public interfaces.
struct WindowUnderTest
{
    // The one component under root with the ID, of type T; a test fails without it.
    template <typename T>
    static T& find (juce::Component& root, const juce::String& id)
    {
        if (auto* found = search (root, id))
            if (auto* typed = dynamic_cast<T*> (found))
                return *typed;
        ADD_FAILURE() << "no control " << id;
        throw std::runtime_error ("no control " + id.toStdString());
    }

    static juce::Component* search (juce::Component& root, const juce::String& id)
    {
        for (auto* child : root.getChildren())
        {
            if (child->getComponentID() == id)
                return child;
            if (auto* found = search (*child, id))
                return found;
        }
        return nullptr;
    }

    WindowUnderTest (MainContentComponent& c, AppModel& m)
        : component (c), model (m), player (m.audio().player()), session (m.session()), output (m.audio().recorder()),
          preferences (m.preferences().values()), loops (m.session().state().loops), analysis (m.session().state().analysis)
    {
    }

    // A key pressed wherever the focus is.
    bool press (const juce::KeyPress& key) { return component.keyCommand (key); }
    bool press (juce::juce_wchar character) { return press (juce::KeyPress (character, 0, character)); }
    bool trainerRuns() const { return session.runningTrainer().has_value(); }
    void tuneTo440() { tuningPanel.onTuneTo440(); }
    juce::String keyText() const { return tuningPanel.keyText(); }
    juce::String tempoText() const { return tuningPanel.tempoText(); }
    juce::String positionText() const { return timeDisplay.positionText(); }
    FileRecord record() const { return session.record(); }
    juce::int64 needle() const { return session.state().needle; }
    // A region marked anew, as "[" and "]" at its edges would, shown.
    void markRegion (juce::int64 from, juce::int64 to)
    {
        session.applyRegion ({ from, to }, Session::RegionChange::mark);
        component.showState();
    }
    std::pair<double, double> config (int index) const
    {
        const auto& values = session.state().sound.configurations[(size_t) index];
        return { values.pitch, values.formant };
    }
    // The file last asked for, and the name of the one loaded.
    juce::File currentFile() const { return model.files().file(); }
    juce::String currentFileName() const { return session.state().file.getFileName(); }
    bool isLoading() const { return model.files().isLoading(); }
    juce::String loadProblem() const { return model.files().loadProblem(); }

    MainContentComponent& component;
    AppModel& model;
    Player& player;
    Session& session;
    OutputRecorder& output;
    const juce::PropertySet& preferences;
    const LoopLibrary& loops;
    const std::optional<RecordingAnalysis>& analysis; // once measured

    template <typename T>
    T& control (const juce::String& id) { return find<T> (component, id); }

    juce::TextButton &openButton = control<juce::TextButton> ("open"), &playButton = control<juce::TextButton> ("play"),
                     &pauseButton = control<juce::TextButton> ("pause"), &settingsButton = control<juce::TextButton> ("settings"),
                     &streamButton = control<juce::TextButton> ("stream"), &loopButton = control<juce::TextButton> ("loop"),
                     &naturaliseButton = control<juce::TextButton> ("naturalise"), &freezeButton = control<juce::TextButton> ("freeze"),
                     &resetButton = control<juce::TextButton> ("reset"), &aButton = control<juce::TextButton> ("A"),
                     &bButton = control<juce::TextButton> ("B"), &saveButton = control<juce::TextButton> ("save"),
                     &fineButton = control<juce::TextButton> ("fine"), &recentButton = control<juce::TextButton> ("recent"),
                     &snapButton = control<juce::TextButton> ("snap"), &keysButton = control<juce::TextButton> ("keys"),
                     &cancelLoadButton = control<juce::TextButton> ("cancel load");
    MixSlider& mixSlider = control<MixSlider> ("mix");
    SemitoneSlider &pitchSlider = control<SemitoneSlider> ("pitch"), &formantSlider = control<SemitoneSlider> ("formant");
    SpeedSlider& speedSlider = control<SpeedSlider> ("speed");
    juce::Label &pitchLabel = control<juce::Label> ("pitch caption"), &speedLabel = control<juce::Label> ("speed caption"),
                &formantLabel = control<juce::Label> ("formant caption");
    Waveform& waveform = control<Waveform> ("waveform");
    juce::ProgressBar& loadProgressBar = control<juce::ProgressBar> ("load progress");
    LoopList& loopList = control<LoopList> ("loops");
    TimeDisplay& timeDisplay = control<TimeDisplay> ("times");
    TrainerPanel& trainerPanel = control<TrainerPanel> ("trainer");
    TuningPanel& tuningPanel = control<TuningPanel> ("tuning");
};

namespace app_test
{
constexpr double deviceRate = 48000.0;

// Runs the message loop until the condition holds or two seconds have passed.
inline bool pumpUntil (const std::function<bool()>& condition)
{
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    while (! condition() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

// A left click at the point of the component, through its window's peer, as the desktop hands
// it over.
inline void clickThroughPeer (juce::Component& component, juce::Point<int> point)
{
    auto* peer = component.getPeer();
    const auto at = peer->globalToLocal (component.localPointToGlobal (point).toFloat());
    for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

// Delivers the messages posted so far.
inline void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Channel ch is a sine of 220 Hz * (ch + 1), so the channels differ.
inline juce::AudioBuffer<float> tones (int channels, int frames, double rate = deviceRate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.5f * (float) std::sin (6.283185307179586 * 220.0 * (ch + 1) * i / rate));
    return audio;
}

inline void writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                        double rate = deviceRate)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (file.createOutputStream().release(), rate, (unsigned) audio.getNumChannels(), 16, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// A main component in a scratch folder, playing on a ManualAudioDevice at 48000 Hz: the tests
// call the audio callback themselves, as that device's audio thread would.
class AppTest : public ::testing::Test
{
protected:
    AppTest()
    {
        // The component asks for a device when it is built; it must not join a JACK server that
        // a parallel end-to-end run (or the user) has started.
        ::setenv ("JACK_DEFAULT_SERVER", "varnel-app-tests-no-server", 1);
        ignoreXErrors();
        folder.createDirectory();
        installDialogStub();
        build();
    }

    ~AppTest() override
    {
        dismissMessages();
        destroy();
        ::setenv ("PATH", originalPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // The file dialogs run the first "zenity" on the PATH: this one answers with the file set
    // here (an empty one cancels) and counts its calls.
    void answerDialogsWith (const juce::File& file) { dialogAnswer.replaceWithText (file.getFullPathName()); }
    int dialogCalls() const { return dialogLog.loadFileAsString().length(); }

    void build()
    {
        model = std::make_unique<AppModel> (storage);
        component = std::make_unique<MainContentComponent> (*model);
        // A 992-pixel waveform: 50 frames per column of the test files.
        component->setSize (1000 + MainContentComponent::loopColumnWidth, 720);
        auto& devices = model->audio().devices();
        devices.closeAudioDevice();
        devices.addAudioDeviceType (std::make_unique<ManualAudioDeviceType>());
        // Starting the device prepares the component for its rate, 48000 Hz.
        devices.setCurrentAudioDeviceType (ManualAudioDevice::typeName, true);
        ui = std::make_unique<WindowUnderTest> (*component, *model);
    }

    // The message box on screen, if there is one.
    static juce::AlertWindow* shownMessage()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                return alert;
        return nullptr;
    }

    static juce::String shownMessageTitle()
    {
        const auto* alert = shownMessage();
        return alert != nullptr ? alert->getName() : juce::String();
    }

    // Its title and text.
    static juce::String shownMessageText()
    {
        const auto* alert = shownMessage();
        return alert != nullptr ? alert->getDescription() : juce::String();
    }

    static void dismissMessages()
    {
        while (auto* alert = shownMessage())
        {
            alert->exitModalState (0);
            app_test::pumpMessages();
        }
    }

    void installDialogStub()
    {
        const auto bin = folder.getChildFile ("bin");
        bin.createDirectory();
        const auto stub = bin.getChildFile ("zenity");
        stub.replaceWithText ("#!/bin/sh\nprintf x >> '" + dialogLog.getFullPathName() + "'\n"
                              "answer=$(cat '" + dialogAnswer.getFullPathName() + "' 2>/dev/null)\n"
                              "[ -n \"$answer\" ] || exit 1\necho \"$answer\"\n", false, false, "\n");
        stub.setExecutePermission (true);
        ::setenv ("PATH", (bin.getFullPathName() + ":" + originalPath).toRawUTF8(), 1);
    }

    // Closes the window and then the model, which writes the preferences.
    void destroy()
    {
        ui = nullptr;
        component = nullptr;
        model = nullptr;
    }

    // What a mouse click does to the button.
    static void click (juce::Button& button) { buttons::press (button); }

    // Delivers the messages posted so far and what the component's timer would take over from
    // the other threads, without waiting for the timer.
    void pumpMessages()
    {
        app_test::pumpMessages();
        if (component != nullptr)
            component->takeBackgroundWork();
    }

    bool pumpUntil (const std::function<bool()>& condition)
    {
        return app_test::pumpUntil ([&] {
            if (component != nullptr)
                component->takeBackgroundWork();
            return condition();
        });
    }

    // Lets a load in progress, or one about to start (after a device-rate change), finish: the
    // loader's thread, the message thread taking its result and the audio block that takes the
    // sample over. True when the load succeeded.
    bool finishLoading()
    {
        pumpMessages();
        const auto until = juce::Time::getMillisecondCounter() + 20000;
        // The tuning and key come after the sample.
        while ((ui->isLoading() || model->files().isAnalysing()) && juce::Time::getMillisecondCounter() < until)
        {
            pumpMessages();
            renderBlock();
        }
        renderBlock();
        pumpMessages();
        return ! ui->isLoading() && ui->loadProblem().isEmpty();
    }

    // A file chosen in the open dialog (an empty one cancels it).
    void fileChosen (const juce::File& file)
    {
        answerDialogsWith (file);
        click (ui->openButton);
    }

    // A file chosen in the open dialog, loaded to the end.
    void load (const juce::File& file)
    {
        fileChosen (file);
        finishLoading();
    }

    // A load started by the program itself (a device-rate change does this), finished.
    bool loadNow (const juce::File& file)
    {
        model->files().load (file);
        return finishLoading();
    }

    // The user moving a slider.
    static void move (juce::Slider& slider, double value) { slider.setValue (value, juce::sendNotificationSync); }

    // One device block through the component's audio callback.
    juce::AudioBuffer<float> renderBlock (int frames = 512)
    {
        // Filled, so that silence shows that the callback cleared it.
        juce::AudioBuffer<float> block (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, frames);
        model->audio().getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        return block;
    }

    // 49600 frames: 50 per column of the 992-pixel waveform.
    juce::File wavFile (const juce::String& name, int channels = 2, int frames = 49600, double rate = deviceRate)
    {
        return audioFile (name, tones (channels, frames, rate), rate);
    }

    juce::File audioFile (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = deviceRate)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        writeAudio (wav, file, audio, rate);
        return file;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("varnel-app-test-" + juce::Uuid().toString());
    const juce::File storage = folder.getChildFile ("Fennick").getChildFile ("Varnel");
    const juce::File dialogAnswer = folder.getChildFile ("dialog-answer");
    const juce::File dialogLog = folder.getChildFile ("dialog-calls");
    const juce::String originalPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainContentComponent> component;
    std::unique_ptr<WindowUnderTest> ui;
};
} // namespace app_test

/*
 * Tests of the audio settings window behind the "settings" button: where it is placed, how it
 * looks, that closing it writes the device state to the storage folder, and how playback and the
 * output dialogs interact with it. The fixture adds helpers on top of AppTest. They find the open
 * window through the component, apply a device setup as the window would, and start and stop
 * playback by rendering blocks by hand on the manual device. A test opens the window before
 * closing it, because closeSettingsWindow takes the first open window with at().
 */
#include "AppFixture.h"
#include "DeviceWindow.h"

using namespace app_test;

namespace
{
class AppAudioSettings : public AppTest
{
protected:
    // The file sits in the storage folder the model was built with, so each test starts without
    // it.
    juce::File settingsFile() const { return storage.getChildFile ("VarnelSettings.xml"); }

    // Holds zero or one entry, so a size of one after repeated clicks shows that no second window
    // was made.
    std::vector<juce::Component*> openWindows() const
    {
        std::vector<juce::Component*> windows;
        if (auto* window = component->audioSettingsWindow())
            windows.push_back (window);
        return windows;
    }

    void expectStateWritten()
    {
        // ASSERT_NE returns from this helper only; the caller goes on after a missing file, but
        // the failure is recorded.
        const auto state = juce::parseXML (settingsFile());
        ASSERT_NE (state, nullptr) << "no " << settingsFile().getFullPathName();
        EXPECT_TRUE (state->hasTagName ("DEVICESETUP"));
        EXPECT_EQ (state->getStringAttribute ("deviceType"), ManualAudioDevice::typeName);
        EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), ManualAudioDevice::deviceName);
    }

    // A choice made in the settings window, which applies it to the device manager at once.
    void choose (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
    {
        // An empty error string means the device manager accepted the setup.
        EXPECT_EQ (model->audio().devices().setAudioDeviceSetup (setup, true), "");
    }

    // The manual device with both its channels ticked.
    static juce::AudioDeviceManager::AudioDeviceSetup manualOutput()
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = ManualAudioDevice::deviceName;
        // With the default channels off, the manager uses the mask below.
        setup.useDefaultOutputChannels = false;
        // This sets bits 0 and 1, the device's first two output channels.
        setup.outputChannels.setRange (0, 2, true);
        return setup;
    }

    void closeSettingsWindow()
    {
        // at(0) throws when no window is open, which fails the test instead of dereferencing null.
        auto* window = dynamic_cast<DeviceWindow*> (openWindows().at (0));
        ASSERT_NE (window, nullptr);
        window->closeButtonPressed();
    }

    void startPlaying()
    {
        // The device has no thread of its own, so one block is rendered and the messages are
        // delivered before the start is checked.
        click (ui->playButton);
        renderBlock();
        pumpMessages();
        ASSERT_TRUE (ui->player.isActive());
    }

    void stopPlaying()
    {
        click (ui->playButton);
        // The stop can take several blocks, so at most 400 blocks of 512 frames are rendered,
        // 204800 frames or about 4.3 seconds at 48000 Hz.
        for (int i = 0; i < 400 && ui->player.isActive(); ++i)
            renderBlock();
        pumpMessages();
        ASSERT_FALSE (ui->player.isActive());
    }
};
} // namespace

TEST (DeviceWindowPlacement, CentredAtTheTopOfTheUserAreaShrunkBy200)
{
    // Worked numbers: x is left + (width - 400) / 2, so 0 + 1520/2 = 760 and 1920 + 880/2 = 2360.
    // y is top + 200. The size is 400 by 280 in every case, even in the 640 by 480 area.
    struct Case
    {
        juce::Rectangle<int> userArea, expected;
    };
    for (const auto& c : { Case { { 0, 0, 1920, 1040 }, { 760, 200, 400, 280 } },
                           Case { { 1920, 24, 1280, 776 }, { 2360, 224, 400, 280 } },
                           Case { { 0, 0, 640, 480 }, { 120, 200, 400, 280 } } }) // never scaled
        EXPECT_EQ (DeviceWindow::placementIn (c.userArea), c.expected) << c.userArea.toString();
}

TEST_F (AppAudioSettings, TheButtonOpensOneLightGreyWindowAtItsPlace)
{
    click (ui->settingsButton);
    // The second click must neither open another window nor close the first.
    click (ui->settingsButton);

    const auto windows = openWindows();
    ASSERT_EQ (windows.size(), 1u) << "the first window was closed";
    auto* window = dynamic_cast<DeviceWindow*> (windows[0]);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Audio settings");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xffd3d3d3));
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isVisible());

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr) << "these tests run on a display";
    // The expected bounds come from the same placement function, applied to the primary display's
    // user area.
    EXPECT_EQ (window->getBounds(), DeviceWindow::placementIn (display->userArea));

    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    ASSERT_EQ (content->getNumChildComponents(), 1);
    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (content->getChildComponent (0));
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getWidth(), content->getWidth());
    auto& look = selector->getLookAndFeel();
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V2*> (&look), nullptr);
    // The device selector's combo boxes and lists share the window's light grey background and use
    // black text.
    for (auto [id, colour] : { std::pair<int, juce::uint32> { juce::ComboBox::buttonColourId, 0xff778899 },
                               { juce::ListBox::backgroundColourId, 0xffd3d3d3 },
                               { juce::ComboBox::backgroundColourId, 0xffd3d3d3 },
                               { juce::ListBox::textColourId, 0xff000000 },
                               { juce::ComboBox::textColourId, 0xff000000 } })
        EXPECT_EQ (look.findColour (id), juce::Colour (colour)) << id;
}

TEST_F (AppAudioSettings, ClosingTheWindowWritesTheDeviceState)
{
    click (ui->settingsButton);
    auto* window = dynamic_cast<DeviceWindow*> (openWindows().at (0));
    ASSERT_NE (window, nullptr);
    // Opening the window writes nothing; only closing it does.
    EXPECT_FALSE (settingsFile().exists());

    // The window deletes itself, so the list is empty at once, without pumping messages.
    window->closeButtonPressed();
    EXPECT_TRUE (openWindows().empty()) << "the window deleted itself";
    expectStateWritten();
}

TEST_F (AppAudioSettings, PlaybackAndTheOutputDialogsCloseTheWindow)
{
    load (wavFile ("tone.wav"));

    click (ui->settingsButton);
    // Starting playback with the window open closes it and writes the state, just as closing it by
    // hand does.
    click (ui->playButton);
    pumpMessages();
    EXPECT_TRUE (openWindows().empty());
    expectStateWritten();
    EXPECT_FALSE (ui->settingsButton.isEnabled()) << "disabled while playing";

    click (ui->playButton);
    // Unlike stopPlaying, this loop has no block limit; it relies on the stop finishing.
    while (ui->player.isActive())
        renderBlock();
    pumpMessages();
    EXPECT_TRUE (ui->settingsButton.isEnabled());

    // Each output button opens a file dialog. Here the dialog is cancelled, yet the settings
    // window still closes.
    for (auto* output : { &ui->streamButton, &ui->saveButton })
    {
        click (ui->settingsButton);
        ASSERT_EQ (openWindows().size(), 1u);
        answerDialogsWith ({}); // cancelled
        click (*output);
        EXPECT_TRUE (openWindows().empty()) << output->getButtonText();
    }
}

// With no output that runs, a start would never be played nor a stop ever end: play is refused
// with a message, the transport stays usable, and the choice is not kept for the next run.
TEST_F (AppAudioSettings, WithoutARunningOutputPlayIsRefusedAndTheChoiceIsNotKept)
{
    load (wavFile ("tone.wav"));
    click (ui->settingsButton);
    closeSettingsWindow();
    expectStateWritten();
    // The state written with the manual output is the reference text the later checks compare
    // against.
    const auto playable = settingsFile().loadFileAsString();

    struct Case
    {
        const char* what;
        std::function<void (juce::AudioDeviceManager::AudioDeviceSetup&)> change;
    };
    // Two ways to leave no running output: no device name, or no ticked channel.
    for (const auto& c : std::initializer_list<Case> {
             { "output device none", [] (auto& setup) { setup.outputDeviceName = {}; } },
             { "no output channel", [] (auto& setup) {
                   setup.useDefaultOutputChannels = false;
                   setup.outputChannels.clear();
               } } })
    {
        SCOPED_TRACE (c.what);
        click (ui->settingsButton);
        auto setup = manualOutput();
        c.change (setup);
        choose (setup);
        closeSettingsWindow();
        // Closing the window with an unplayable choice must not overwrite the file.
        EXPECT_EQ (settingsFile().loadFileAsString(), playable) << "the last state that played stays";

        // A second press must be refused the same way, leaving the button untoggled with the text
        // "play".
        for (int press = 0; press < 2; ++press)
        {
            click (ui->playButton);
            pumpMessages();
            EXPECT_FALSE (ui->player.isActive()) << "press " << press;
            EXPECT_EQ (ui->playButton.getButtonText(), "play");
            EXPECT_FALSE (ui->playButton.getToggleState());
            EXPECT_TRUE (ui->settingsButton.isEnabled());
            EXPECT_EQ (shownMessageTitle(), "No audio output");
            // The message must name the button by its quoted caption.
            EXPECT_TRUE (shownMessageText().contains ("\"settings\"")) << "says where to choose one";
            dismissMessages();
        }

        // Choosing an output again is all it takes.
        choose (manualOutput());
        // startPlaying asserts that the player became active after one block.
        startPlaying();
        EXPECT_EQ (ui->playButton.getButtonText(), "stop");
        EXPECT_EQ (shownMessage(), nullptr);
        stopPlaying();
    }
}

// The device is not reconfigured while anything plays: dialogs that close the settings window
// during playback leave the button disabled, and the window does not open.
TEST_F (AppAudioSettings, SettingsStayDisabledWhilePlayingWhateverTheDialogsDid)
{
    load (wavFile ("tone.wav"));

    struct Case
    {
        const char* what;
        std::function<void()> duringPlayback;
    };
    // The three cases each close the settings window in a different way while playback continues.
    for (const auto& c : std::initializer_list<Case> {
             { "stream output cancelled", [&] {
                   answerDialogsWith ({});
                   click (ui->streamButton);
               } },
             { "stream output recording", [&] {
                   answerDialogsWith (folder.getChildFile ("take.wav"));
                   click (ui->streamButton);
               } },
             { "stream output cancelled while paused", [&] {
                   click (ui->pauseButton);
                   answerDialogsWith ({});
                   click (ui->streamButton);
               } } })
    {
        SCOPED_TRACE (c.what);
        startPlaying();
        c.duringPlayback();
        pumpMessages();
        EXPECT_FALSE (ui->settingsButton.isEnabled());
        // A click while the button is disabled must open no window and must not stop playback.
        click (ui->settingsButton);
        EXPECT_TRUE (openWindows().empty());
        EXPECT_TRUE (ui->player.isActive());

        // Only the paused case has the pause toggled, so only that case releases it before
        // stopPlaying.
        if (ui->pauseButton.getToggleState())
            click (ui->pauseButton);
        stopPlaying();
        EXPECT_TRUE (ui->settingsButton.isEnabled());
    }
}

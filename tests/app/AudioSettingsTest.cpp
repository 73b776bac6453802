#include "AppFixture.h"
#include "DeviceWindow.h"

using namespace app_test;

namespace
{
class AppAudioSettings : public AppTest
{
protected:
    juce::File settingsFile() const { return storage.getChildFile ("VarnelSettings.xml"); }

    std::vector<juce::Component*> openWindows() const
    {
        std::vector<juce::Component*> windows;
        for (auto& window : ui->auxWindows)
            if (window != nullptr)
                windows.push_back (window.getComponent());
        return windows;
    }

    // The device state the tests start from: JACK, whose server is not there.
    void storeDeviceState()
    {
        storage.createDirectory();
        settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>\n");
        destroy();
        build();
        settingsFile().deleteFile();
    }

    void expectStateWritten()
    {
        const auto state = juce::parseXML (settingsFile());
        ASSERT_NE (state, nullptr) << "no " << settingsFile().getFullPathName();
        EXPECT_TRUE (state->hasTagName ("DEVICESETUP"));
        EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
    }
};
} // namespace

TEST (DeviceWindowPlacement, CentredAtTheTopOfTheUserAreaShrunkBy200)
{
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
    EXPECT_EQ (window->getBounds(), DeviceWindow::placementIn (display->userArea));

    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    ASSERT_EQ (content->getNumChildComponents(), 1);
    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (content->getChildComponent (0));
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getWidth(), content->getWidth());
    auto& look = selector->getLookAndFeel();
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V2*> (&look), nullptr);
    for (auto [id, colour] : { std::pair<int, juce::uint32> { juce::ComboBox::buttonColourId, 0xff778899 },
                               { juce::ListBox::backgroundColourId, 0xffd3d3d3 },
                               { juce::ComboBox::backgroundColourId, 0xffd3d3d3 },
                               { juce::ListBox::textColourId, 0xff000000 },
                               { juce::ComboBox::textColourId, 0xff000000 } })
        EXPECT_EQ (look.findColour (id), juce::Colour (colour)) << id;
}

TEST_F (AppAudioSettings, ClosingTheWindowWritesTheDeviceState)
{
    storeDeviceState();
    click (ui->settingsButton);
    auto* window = dynamic_cast<DeviceWindow*> (openWindows().at (0));
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (settingsFile().exists());

    window->closeButtonPressed();
    EXPECT_TRUE (openWindows().empty()) << "the window deleted itself";
    expectStateWritten();
}

TEST_F (AppAudioSettings, PlaybackAndTheOutputDialogsCloseTheWindow)
{
    storeDeviceState();
    load (wavFile ("tone.wav"));

    click (ui->settingsButton);
    click (ui->playButton);
    pumpMessages();
    EXPECT_TRUE (openWindows().empty());
    expectStateWritten();
    EXPECT_FALSE (ui->settingsButton.isEnabled()) << "disabled while playing";

    click (ui->playButton);
    while (ui->feeder.isActive())
        renderBlock();
    pumpMessages();
    EXPECT_TRUE (ui->settingsButton.isEnabled());

    for (auto* output : { &ui->streamButton, &ui->saveButton })
    {
        click (ui->settingsButton);
        ASSERT_EQ (openWindows().size(), 1u);
        answerDialogsWith ({}); // cancelled
        click (*output);
        EXPECT_TRUE (openWindows().empty()) << output->getButtonText();
    }
}

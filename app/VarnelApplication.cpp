#include "VarnelApplication.h"
#include "BlockRecorder.h"
#include "MainContentComponent.h"

#include <VarnelResources.h>

void VarnelApplication::initialise (const juce::String&)
{
    // The end-to-end test's hook: a recording writer slowed on purpose, as by a stalled disk.
    // Only ever slower, never different: the recording must still hold every block.
    BlockRecorder::testDelayPerChunkMs = juce::jlimit (0, 1000, juce::SystemStats::getEnvironmentVariable ("VARNEL_TEST_WRITER_DELAY_MS", {}).getIntValue());

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

const juce::String VarnelApplication::getApplicationVersion()
{
    return VARNEL_VERSION;
}

void VarnelApplication::shutdown()
{
    mainWindow = nullptr;
}

VarnelApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel()
                          .findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    auto* content = new MainContentComponent();
    setContentOwned (content, true);
    setResizable (true, true);
    setResizeLimits (MainContentComponent::minimumWidth, MainContentComponent::minimumHeight, 1 << 14, 1 << 14);
    // Where the user left it; the framework keeps a restored window on a screen.
    if (! restoreWindowStateFromString (content->windowPlacement()))
        centreWithSize (getWidth(), getHeight());
    setVisible (true);
    content->openLastFile();

    if (auto* peer = getPeer())
        peer->setIcon (juce::ImageCache::getFromMemory (VarnelResources::VarnelIcon_png, VarnelResources::VarnelIcon_pngSize));
}

void VarnelApplication::MainWindow::closeButtonPressed()
{
    setLookAndFeel (nullptr);
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

#include "VarnelApplication.h"
#include "BlockRecorder.h"
#include "MainContentComponent.h"

#include <VarnelResources.h>

void VarnelApplication::initialise (const juce::String&)
{
    // The end-to-end test's hook: a recording writer slowed on purpose, as by a stalled disk.
    // Only ever slower, never different: the recording must still hold every block.
    BlockRecorder::testDelayPerChunkMs = juce::jlimit (0, 1000, juce::SystemStats::getEnvironmentVariable ("VARNEL_TEST_WRITER_DELAY_MS", {}).getIntValue());

    model = std::make_unique<AppModel>();
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *model);
    // Quietly: a file that no longer loads is simply not there.
    model->files().openLast();
}

const juce::String VarnelApplication::getApplicationVersion()
{
    return VARNEL_VERSION;
}

void VarnelApplication::shutdown()
{
    mainWindow = nullptr;
    model = nullptr;
}

VarnelApplication::MainWindow::MainWindow (const juce::String& name, AppModel& model)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel()
                          .findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    auto* content = new MainContentComponent (model);
    content->onFileShown = [this, name] (const juce::File& file) { setName (file.getFileName() + " - " + name); };
    setContentOwned (content, true);
    setResizable (true, true);
    setResizeLimits (MainContentComponent::minimumWidth, MainContentComponent::minimumHeight, 1 << 14, 1 << 14);
    // Where the user left it; the framework keeps a restored window on a screen.
    if (! restoreWindowStateFromString (model.preferences().windowPlacement()))
        centreWithSize (getWidth(), getHeight());
    setVisible (true);

    if (auto* peer = getPeer())
        peer->setIcon (juce::ImageCache::getFromMemory (VarnelResources::VarnelIcon_png, VarnelResources::VarnelIcon_pngSize));
}

void VarnelApplication::MainWindow::closeButtonPressed()
{
    setLookAndFeel (nullptr);
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

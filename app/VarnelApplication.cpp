/*
 * Starts the application. If a copy is already running and answers, the files from the command
 * line are handed to it and this copy quits; otherwise this copy starts listening, builds the
 * model and the main window, and opens the first file given or the last one. Shutdown releases the
 * instance first, so no handed files arrive during teardown, then the window, then the model the
 * window was given.
 */
#include "VarnelApplication.h"
#include "BlockRecorder.h"
#include "MainContentComponent.h"
#include "WindowPlacement.h"

#include <VarnelResources.h>

void VarnelApplication::initialise (const juce::String&)
{
    // The end-to-end test's hook: a recording writer slowed on purpose, as by a stalled disk.
    // Only ever slower, never different: the recording must still hold every block.
    BlockRecorder::testDelayPerChunkMs = juce::jlimit (0, 1000, juce::SystemStats::getEnvironmentVariable ("VARNEL_TEST_WRITER_DELAY_MS", {}).getIntValue());

    // A copy already running takes the files and comes to the front; this one ends.
    const auto files = filesToOpen();
    instance = std::make_unique<SingleInstance> (AppModel::defaultStorageFolder());
    // An empty list is still handed over, so the running copy comes to the front.
    if (instance->handOver (files))
    {
        // Here listen() never ran, so the secret is empty and releasing the instance leaves the
        // running copy's file alone.
        instance = nullptr;
        quit();
        return;
    }
    // A failed listen is ignored, and this copy then runs alone.
    instance->listen();
    instance->onFiles = [this] (const juce::StringArray& handed) { openFromOutside (handed); };

    model = std::make_unique<AppModel>();
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *model);
    // Only the first file is opened; the rest are ignored.
    if (! files.isEmpty())
        model->files().open (files[0]);
    else
        // Quietly: a file that no longer loads is simply not there.
        model->files().openLast();
}

juce::StringArray VarnelApplication::filesToOpen() const
{
    juce::StringArray files;
    for (const auto& argument : getCommandLineParameterArray())
        if (argument.isNotEmpty() && ! argument.startsWith ("-"))
            files.add (juce::File::getCurrentWorkingDirectory().getChildFile (argument.unquoted()).getFullPathName());
    return files;
}

void VarnelApplication::openFromOutside (const juce::StringArray& files)
{
    // Files that arrive before the window exists, or after it is gone, are dropped.
    if (mainWindow == nullptr)
        return;
    if (! files.isEmpty())
        model->files().open (juce::File (files[0]));
    // The window is restored from minimised before it is brought to the front.
    mainWindow->setMinimised (false);
    mainWindow->toFront (true);
}

const juce::String VarnelApplication::getApplicationVersion()
{
    return VARNEL_VERSION;
}

void VarnelApplication::shutdown()
{
    // The instance is released first, so onFiles cannot reach a window or model that is being
    // destroyed.
    instance = nullptr;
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
    // The title becomes the shown file's name followed by the application's name.
    content->onFileShown = [this, name] (const juce::File& file) { setName (file.getFileName() + " - " + name); };
    setContentOwned (content, true);
    setResizable (true, true);
    // Window sizes are limited from the content's minimum up to 16384 pixels each way.
    setResizeLimits (MainContentComponent::minimumWidth, MainContentComponent::minimumHeight, 1 << 14, 1 << 14);
    // Where the user left it.
    restorePlacement (*this, model.preferences().windowPlacement());
    setVisible (true);
    placementKeeper = std::make_unique<PlacementKeeper> (*this);

    if (auto* peer = getPeer())
        peer->setIcon (juce::ImageCache::getFromMemory (VarnelResources::VarnelIcon_png, VarnelResources::VarnelIcon_pngSize));
}

void VarnelApplication::MainWindow::closeButtonPressed()
{
    setLookAndFeel (nullptr);
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

/*
 * Makes the demo's one main window when the application starts and destroys it at shutdown; the
 * window shows its content, centred and resizable, and its close button asks the application to
 * quit, which leads to shutdown.
 */
#include "VarnelDemoApplication.h"
#include "MainContentComponent.h"

void VarnelDemoApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void VarnelDemoApplication::shutdown()
{
    mainWindow = nullptr;
}

VarnelDemoApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel()
                          .findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainContentComponent(), true);
    setResizable (true, true);
    // The owned content has just set the window's size, so centring keeps that size.
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void VarnelDemoApplication::MainWindow::closeButtonPressed()
{
    setLookAndFeel (nullptr);
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

/*
 * Puts the device settings content in a native-titled window, centred at the content's size. Both
 * deleting the window and closing it clear the content first, so the content's destructor saves
 * the device state while the window still exists.
 */
#include "DeviceWindow.h"
#include "DeviceContentComponent.h"

DeviceWindow::DeviceWindow (const juce::String& title, juce::Colour background, int requiredButtons,
                            juce::AudioDeviceManager& deviceManager, const juce::File& settingsFile)
    : juce::DocumentWindow (title, background, requiredButtons, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new DeviceContentComponent (deviceManager, settingsFile), true);
    // The window's size is the content's 400 x 200, taken on by setContentOwned.
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

DeviceWindow::~DeviceWindow()
{
    // The content writes the device state while the window is still whole.
    clearContentComponent();
}

void DeviceWindow::closeButtonPressed()
{
    clearContentComponent();
    // Nothing may touch a member after this line.
    delete this;
}

juce::Rectangle<int> DeviceWindow::placementIn (juce::Rectangle<int> userArea)
{
    // For a 1920 x 1080 area at 0,0 the inner area is 200,200 by 1520 x 680, which puts the window
    // at 760,200 with size 400 x 280.
    const juce::Rectangle<int> area (userArea.getX() + 200, userArea.getY() + 200,
                                     juce::jmax (0, userArea.getWidth() - 400), juce::jmax (0, userArea.getHeight() - 400));
    const juce::RectanglePlacement placement (juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop
                                              | juce::RectanglePlacement::doNotResize);
    return placement.appliedTo (juce::Rectangle<int> (400, 280), area);
}

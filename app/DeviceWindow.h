#pragma once
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The "Audio settings" window around a DeviceContentComponent. It deletes itself when its close
// button is pressed; its owner keeps only a weak reference.
class DeviceWindow final : public juce::DocumentWindow
{
public:
    // The device state is written to settingsFile when the window's content is destroyed, if
    // its output runs.
    DeviceWindow (const juce::String& title, juce::Colour background, int requiredButtons,
                  juce::AudioDeviceManager& deviceManager, const juce::File& settingsFile);
    ~DeviceWindow() override;

    void closeButtonPressed() override;

    // Where the window goes on a display with this user area: 400 x 280, centred horizontally at
    // the top of the area shrunk by 200 pixels on every side, never scaled.
    static juce::Rectangle<int> placementIn (juce::Rectangle<int> userArea);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWindow)
};

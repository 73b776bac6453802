#pragma once
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// The content of the "Audio settings" window: the framework's device selector on a light grey
// look. Destroying it writes the device manager's state to the settings file, so that the next
// start opens the same device; a state with no running output is not written.
class DeviceContentComponent final : public juce::Component
{
public:
    DeviceContentComponent (juce::AudioDeviceManager& deviceManager, const juce::File& settingsFile);
    ~DeviceContentComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void saveDeviceState();

    const juce::File settingsFile;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    std::unique_ptr<juce::LookAndFeel_V2> selectorLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceContentComponent)
};

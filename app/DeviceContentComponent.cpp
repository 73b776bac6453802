#include "DeviceContentComponent.h"
#include "OutputDevice.h"

namespace
{
const juce::Colour lightgrey { 0xffd3d3d3 };
} // namespace

DeviceContentComponent::DeviceContentComponent (juce::AudioDeviceManager& deviceManager, const juce::File& file)
    : settingsFile (file)
{
    setSize (400, 200);

    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 256, 0, 256, false, false, false, false);

    selectorLookAndFeel = std::make_unique<juce::LookAndFeel_V2>();
    for (auto [id, colour] : { std::pair<int, juce::uint32> { juce::ComboBox::buttonColourId, 0xff778899 },
                               { juce::ListBox::backgroundColourId, 0xffd3d3d3 },
                               { juce::ComboBox::backgroundColourId, 0xffd3d3d3 },
                               { juce::ListBox::textColourId, 0xff000000 },
                               { juce::ComboBox::textColourId, 0xff000000 } })
        selectorLookAndFeel->setColour (id, juce::Colour (colour));

    selector->setLookAndFeel (selectorLookAndFeel.get());
    addAndMakeVisible (*selector);
}

DeviceContentComponent::~DeviceContentComponent()
{
    saveDeviceState();

    // The selector goes before the look and feel it uses.
    selector = nullptr;
    selectorLookAndFeel = nullptr;
}

void DeviceContentComponent::saveDeviceState()
{
    // A choice that cannot play (no output device, no output channel) is not kept: the next
    // start would open nothing. The last state that played stays.
    const auto state = selector->deviceManager.createStateXml();
    if (state == nullptr || ! outputIsPlaying (selector->deviceManager))
        return;

    // Failures are silent: the next start then opens the default device.
    settingsFile.getParentDirectory().createDirectory();
    state->writeTo (settingsFile);
}

void DeviceContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (lightgrey);
}

void DeviceContentComponent::resized()
{
    // Also called by the constructor's first sizing, before the selector exists.
    if (selector != nullptr)
        selector->setBounds (getLocalBounds());
}

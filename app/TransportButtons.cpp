/*
 * Keeps MainContentComponent's transport buttons in line with the player and handles the play
 * press. transportChanged() reads the player's current state, ends a recording when playback stops
 * and marks one that runs, while playClicked() starts or stops through the transport and refuses
 * when no output runs. setStreamIndicator() sets the stream button's text and colour from a mode
 * of 0, 1 or 2.
 */
#include "MainContentComponent.h"

// What the transport buttons show of the player, and the play button's press.

namespace
{
const juce::Colour darkslategrey { 0xff2f4f4f };
} // namespace

void MainContentComponent::transportChanged()
{
    // The player's state now counts, not when the change was flagged.
    if (! transport.isPlaying())
    {
        // When playback is not running, any recording is ended.
        stopRecording();

        playButton.setButtonText ("play");
        playButton.setToggleState (false, juce::dontSendNotification);
        pauseButton.setToggleState (false, juce::dontSendNotification);
        settingsButton.setEnabled (true);
    }
    else
    {
        // A running recording is shown in the recording mode once playback runs.
        if (output.isRecording())
            setStreamIndicator (2);

        // The device is not reconfigured while anything plays.
        closeAuxWindows();
        playButton.setButtonText ("stop");
        settingsButton.setEnabled (false);
    }
}

void MainContentComponent::playClicked()
{
    const auto press = transport.playPressed (host.outputRunning());
    if (press == Transport::Press::noOutput)
    {
        playButton.setToggleState (false, juce::dontSendNotification);
        showProblem ("No audio output", "There is no working audio output, so nothing can play. Choose an output device "
                                        "with the \"settings\" button, then press \"play\" again.");
        return;
    }

    // The transport released both.
    freezeButton.setToggleState (false, juce::dontSendNotification);
    pauseButton.setToggleState (false, juce::dontSendNotification);

    if (press == Transport::Press::started)
        streamButton.setColour (juce::TextButton::buttonColourId, darkslategrey);
}

void MainContentComponent::setStreamIndicator (int mode)
{
    // 0 idle, 1 waiting for playback, 2 recording.
    struct Indication
    {
        const char* text;
        juce::uint32 colour;
    };
    static constexpr Indication indications[] { { "stream output", 0xff2f4f4f },
                                                { "waiting play", 0xffb8860b },
                                                { "RECORDING", 0xffff0000 } };

    // The mode indexes the table directly, so only 0, 1 and 2 are valid.
    const auto& indication = indications[mode];
    streamButton.setButtonText (indication.text);
    streamButton.setColour (juce::TextButton::buttonColourId, juce::Colour (indication.colour));

    // Only the idle mode also puts the save button back in its idle colour.
    if (mode == 0)
        saveButton.setColour (juce::TextButton::buttonColourId, darkslategrey);
}

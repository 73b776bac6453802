#pragma once
#include "Player.h"
#include "MidiInbox.h"
#include "OutputRecorder.h"
#include "Transport.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <optional>

// The audio side of the application: the device manager, the player that the
// device's callback renders, its transport and the recorder of what plays. What the device's
// threads find out, a device started or stopped and a recording closed by a stop, is handed to
// the message thread as flags and values it polls.
//
// Threads: the message thread makes it, asks it and polls it; the audio thread calls
// getNextAudioBlock; the thread that starts or stops the device calls prepareToPlay and
// releaseResources (under the device's callback lock, which only these threads take).
class AudioHost final : public juce::AudioSource
{
public:
    // Opens a stereo output with the device state kept in the file, when there is one.
    explicit AudioHost (const juce::File& deviceStateFile);
    ~AudioHost() override;

    juce::AudioDeviceManager& devices() noexcept { return deviceManager; }
    Player& player() noexcept { return samplePlayer; }
    Transport& transport() noexcept { return transportControl; }
    OutputRecorder& recorder() noexcept { return output; }
    // What the MIDI inputs played, for the message thread to take.
    MidiInbox& midiInbox() noexcept { return midi; }

    // The running device's rate; 0 while none runs.
    double deviceRate() const noexcept { return rate.load(); }
    // [message thread] Whether a device started since the last call.
    bool takeDeviceStart() noexcept { return started.exchange (false); }
    // [message thread] A recording that a device's stop closed with audio missing, once.
    std::optional<OutputRecorder::ClosedRecording> takeLossyClose();
    // Whether a device runs with at least one output channel: only then does anything play.
    bool outputRunning() const;
    // [message thread] With no device running no block would take the player's offer: it is taken
    // here, under the callback lock no audio thread then holds.
    void takeOfferIfNothingRenders();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer sourcePlayer;
    Player samplePlayer;
    Transport transportControl { samplePlayer };
    OutputRecorder output;
    MidiInbox midi;

    std::atomic<double> rate { 0.0 };
    std::atomic<bool> started { false };
    // ---- written by the thread stopping the device, taken by the message thread
    juce::CriticalSection lossyCloseLock;
    std::optional<OutputRecorder::ClosedRecording> lossyClose;

    JUCE_DECLARE_NON_COPYABLE (AudioHost)
};

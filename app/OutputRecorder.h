#pragma once
#include "BlockRecorder.h"
#include "Player.h"
#include "SaveJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// Where the output goes to a file: a recording of the blocks the device plays, written by a
// BlockRecorder's thread so that the disk never holds the device up, and a save, which renders
// the play region faster than real time through the save job. Both write 16-bit WAV files at
// the sample's rate. A recording is written where the user chose, so that it can be watched as
// it grows; a save is written beside it and moved over it only once complete.
//
// Threads: the message thread starts and ends recordings and saves; the audio thread hands
// every block it plays to push(); the thread that stops the device may end a recording too.
class OutputRecorder final
{
public:
    OutputRecorder() = default;

    // A recording still open is finished, not discarded.
    ~OutputRecorder();

    // [message thread] Opens a recording of `channels` channels at `rate` into the file,
    // replacing it; false when the file cannot be written.
    bool startRecording (const juce::File& file, double rate, int channels);

    // [message thread] The file being recorded into; none when no recording is open.
    juce::File recordingFile() const;
    bool isRecording() const { return recordingFile() != juce::File(); }

    // [audio thread] Copies the block for the recording, if one is open. Allocates nothing and
    // takes no lock.
    void push (const juce::AudioBuffer<float>& block, int startFrame, int frames) noexcept;

    struct ClosedRecording
    {
        juce::File file;          // none when no recording was open
        double lostSeconds = 0.0; // dropped because the disk could not keep up
    };

    // [message thread, or the thread stopping the device] Ends the recording once its whole
    // FIFO is written and leaves a complete file. Never takes the device's callback lock: a
    // block still copying into the recorder is waited for by its count.
    ClosedRecording endRecording();

    enum class SaveResult
    {
        saved,
        cancelled,
        unwritable
    };

    // [message thread] Renders what the player would play into the file, through engines in the
    // mode, behind the save job's progress window. Only a complete save replaces the file; a
    // cancelled or failed one leaves it as it was.
    SaveResult save (const Player& player, EngineMode mode, const juce::File& file);

    // The save job's progress window, to give it the application's look.
    juce::AlertWindow* saveProgressWindow() { return saveJob.getAlertWindow(); }

private:
    static std::unique_ptr<juce::AudioFormatWriter> openWriter (const juce::File& file, double rate, int channels);

    SaveJob saveJob;

    // ---- guarded by recordingLock
    juce::CriticalSection recordingLock;
    juce::File recordingTarget;
    std::unique_ptr<juce::AudioFormatWriter> recordingWriter;
    std::unique_ptr<BlockRecorder> recorder;

    // ---- set when a recording starts, cleared when it ends; a block that read it has ended
    // before the recorder is deleted: blocksPushing counts the blocks inside push() (see endRecording)
    std::atomic<BlockRecorder*> liveRecorder { nullptr };
    std::atomic<int> blocksPushing { 0 };

    JUCE_DECLARE_NON_COPYABLE (OutputRecorder)
};

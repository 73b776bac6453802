#include "MainContentComponent.h"

// "stream output" records the blocks the device plays, through a BlockRecorder so that the disk
// never holds the device up; "save output" renders the play region faster than real time. Both
// write 16-bit WAV files at the sample's rate through recordWriter, so at most one output file
// is open at a time. A recording is written where the user chose, so that it can be watched as
// it grows; a save is written beside it and moved over it only once complete.

void MainContentComponent::streamClicked()
{
    if (feeder.sample().getNumSamples() == 0)
        return;

    // The button closes an open recording without asking for a new file.
    if (recordWriter != nullptr)
    {
        stopRecording();
        return;
    }

    const auto file = chooseOutputFile();
    if (file == juce::File())
        return;
    if (! openOutputWriter (file))
    {
        reportUnwritable (file);
        return;
    }
    preferences.outputChosen (file);
    startRecording();
    setStreamIndicator (feeder.isActive() ? 2 : 1);
}

void MainContentComponent::saveClicked()
{
    if (feeder.sample().getNumSamples() == 0)
        return;

    // A save is not possible while a recording holds the writer, and only its button closes it.
    if (recordWriter != nullptr)
    {
        showProblem ("A recording is open",
                     "\"save output\" cannot start while the stream recording holds its file. Press \""
                         + streamButton.getButtonText() + "\" to close that recording, then press \"save output\" again.");
        return;
    }

    stopTransport();
    const auto file = chooseOutputFile();
    if (file == juce::File())
        return;

    // A cancelled or failed save leaves an existing file as it was.
    juce::TemporaryFile pending (file);
    if (! openOutputWriter (pending.getFile()))
    {
        reportUnwritable (file);
        return;
    }
    preferences.outputChosen (file);

    // The job renders a copy of the feeder: the audio callback never waits for it.
    savingInProgress = true;
    const bool completed = saveTask.render (feeder, recordWriter.get());
    // render returns after the job's thread has ended, so its last write comes before this
    // close; transport changes handled meanwhile leave the writer open (see transportChanged).
    savingInProgress = false;
    stopRecording();

    if (! completed)
        return;
    if (! pending.overwriteTargetFileWithTemporary())
        reportUnwritable (file);
    else
        reportSaved (file);
}

void MainContentComponent::startRecording()
{
    const juce::ScopedLock sl (writerLock);
    recorder = std::make_unique<BlockRecorder> (*recordWriter);
    liveRecorder = recorder.get();
}

void MainContentComponent::stopRecording()
{
    const auto closed = closeWriter();
    setStreamIndicator (0);
    reportMissingAudio (closed);
}

void MainContentComponent::reportMissingAudio (const ClosedRecording& closed)
{
    if (closed.lostSeconds == 0.0)
        return;

    const auto name = closed.file.getFileName().quoted();
    const auto text = "The recording " + name + " is missing " + juce::String (closed.lostSeconds, 1)
                    + " s where the disk could not keep up.";

    // Posted: the device may stop on a thread of its own, or because the window is closing.
    juce::MessageManager::callAsync ([target = messageTarget, title = "Part of " + name + " is missing", text] {
        if (auto* component = target.getComponent())
            component->showProblem (title, text);
    });
}

void MainContentComponent::stopTransport()
{
    feeder.setTransportState (Feeder::stopNowRequest);
    playButton.setButtonText ("play");
    playButton.setToggleState (false, juce::dontSendNotification);
    // The stop cleared the feeder's freeze; the button shows it.
    freezeButton.setToggleState (false, juce::dontSendNotification);
}

juce::File MainContentComponent::chooseOutputFile()
{
    closeAuxWindows();

    juce::FileChooser chooser ("Select a file to SAVE to...", preferences.dialogFolder ("save"), "*.wav", true);
    if (! chooser.browseForFileToSave (false))
        return {};

    // The dialog adds no extension; what is written is a WAV file and is named so.
    auto file = chooser.getResult();
    if (! file.hasFileExtension ("wav"))
        file = file.getSiblingFile (file.getFileName() + ".wav");
    return file;
}

bool MainContentComponent::openOutputWriter (const juce::File& file)
{
    // An existing file is replaced without asking.
    if (file.existsAsFile())
        file.deleteFile();

    std::unique_ptr<juce::FileOutputStream> stream (file.createOutputStream (32768));
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream != nullptr && stream->setPosition (0) && stream->truncate().wasOk())
        writer.reset (wavFormat.createWriterFor (stream.get(), feeder.sampleRate(),
                                                 (unsigned int) feeder.sample().getNumChannels(), 16, {}, 0));

    if (writer == nullptr)
        return false;

    const juce::ScopedLock sl (writerLock);
    recordStream = stream.release(); // the writer owns it now
    recordWriter = std::move (writer);
    return true;
}

void MainContentComponent::reportUnwritable (const juce::File& file)
{
    showProblem ("Cannot write " + file.getFileName().quoted(),
                 "The file " + file.getFullPathName().quoted() + " cannot be written. Choose another folder or name.");
}

void MainContentComponent::reportSaved (const juce::File& file)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (file.createInputStream().release(), true));
    const double seconds = reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    showMessage (juce::MessageBoxIconType::InfoIcon, "Saved " + file.getFileName().quoted(),
                 "The output is saved in " + file.getFullPathName().quoted() + ": " + juce::String (seconds, 1)
                     + " s at " + juce::String (juce::roundToInt (feeder.sampleRate())) + " Hz.");
}

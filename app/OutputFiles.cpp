#include "MainContentComponent.h"
#include "FileDialog.h"

// The output buttons: "stream output" records what plays, "save output" renders the play region
// to a file; OutputRecorder does the writing.

void MainContentComponent::streamClicked()
{
    if (player.sample().getNumSamples() == 0)
        return;

    // The button closes an open recording without asking for a new file.
    if (output.isRecording())
    {
        stopRecording();
        return;
    }

    const auto file = chooseOutputFile();
    if (file == juce::File())
        return;
    if (! output.startRecording (file, player.sampleRate(), player.sample().getNumChannels()))
    {
        reportUnwritable (file);
        return;
    }
    preferences.outputChosen (file);
    setStreamIndicator (transport.isActive() ? 2 : 1);
}

void MainContentComponent::saveClicked()
{
    if (player.sample().getNumSamples() == 0)
        return;

    // A save is not possible while a recording is open, and only its button closes it.
    if (output.isRecording())
    {
        showProblem ("A recording is open",
                     "\"save output\" cannot start while the stream recording holds its file. Press \""
                         + streamButton.getButtonText() + "\" to close that recording, then press \"save output\" again.");
        return;
    }

    stopPlaybackNow();
    const auto file = chooseOutputFile();
    if (file == juce::File())
        return;

    // The selected mode, even while the engines playing are still being made in it.
    switch (output.save (player, selectedEngineMode(), file))
    {
        case OutputRecorder::SaveResult::saved:
            preferences.outputChosen (file);
            reportSaved (file);
            break;
        case OutputRecorder::SaveResult::unwritable:
            reportUnwritable (file);
            break;
        case OutputRecorder::SaveResult::cancelled:
            preferences.outputChosen (file);
            break;
    }
}

void MainContentComponent::stopRecording()
{
    const auto closed = output.endRecording();
    setStreamIndicator (0);
    reportMissingAudio (closed);
}

void MainContentComponent::reportMissingAudio (const OutputRecorder::ClosedRecording& closed)
{
    if (closed.lostSeconds == 0.0)
        return;

    const auto name = closed.file.getFileName().quoted();
    showProblem ("Part of " + name + " is missing",
                 "The recording " + name + " is missing " + juce::String (closed.lostSeconds, 1)
                     + " s where the disk could not keep up.");
}

void MainContentComponent::stopPlaybackNow()
{
    transport.stopNow();
    playButton.setButtonText ("play");
    playButton.setToggleState (false, juce::dontSendNotification);
    // The stop cleared the player's freeze; the button shows it.
    freezeButton.setToggleState (false, juce::dontSendNotification);
}

juce::File MainContentComponent::chooseOutputFile()
{
    closeAuxWindows();

    auto file = file_dialog::choose ({ "Select a file to SAVE to...", preferences.dialogFolder ("save"), "*.wav", true });
    if (file == juce::File())
        return {};

    // The dialog adds no extension; what is written is a WAV file and is named so.
    if (! file.hasFileExtension ("wav"))
        file = file.getSiblingFile (file.getFileName() + ".wav");
    return file;
}

void MainContentComponent::reportUnwritable (const juce::File& file)
{
    showProblem ("Cannot write " + file.getFileName().quoted(),
                 "The file " + file.getFullPathName().quoted() + " cannot be written. Choose another folder or name.");
}

void MainContentComponent::reportSaved (const juce::File& file)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    const double seconds = reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    showMessage (juce::MessageBoxIconType::InfoIcon, "Saved " + file.getFileName().quoted(),
                 "The output is saved in " + file.getFullPathName().quoted() + ": " + juce::String (seconds, 1)
                     + " s at " + juce::String (juce::roundToInt (player.sampleRate())) + " Hz.");
}

/*
 * Places the stream and save buttons and drives OutputRecorder from them. streamClicked opens or
 * closes a recording into a chosen WAV file, and saveClicked stops playback and renders into one.
 * transportChanged keeps the stream button's text and colour in step with playback. Both actions
 * choose their file through chooseOutputFile, which calls beforeFileDialog first, and share the
 * report methods. Key presses through pressStream and pressSave take the same path as clicks, and
 * setWritable gates both.
 */
#include "OutputPanel.h"
#include "KeyedTooltips.h"
#include "Alerts.h"
#include "CommandTable.h"
#include "FileDialog.h"
#include "OutputName.h"

namespace
{
// The idle colour of showStream's first indication; it resets the buttons.
const juce::Colour darkslategrey { 0xff2f4f4f };
} // namespace

OutputPanel::OutputPanel (AppModel& m)
    : model (m), player (m.audio().player()), output (m.audio().recorder())
{
    streamButton.setComponentID ("stream");
    saveButton.setComponentID ("save");
    keyed_tooltips::mark (streamButton, commands::Id::streamOutput);
    keyed_tooltips::mark (saveButton, commands::Id::saveOutput);
    streamButton.onClick = [this] { streamClicked(); };
    saveButton.onClick = [this] { saveClicked(); };
    for (auto* button : { &streamButton, &saveButton })
    {
        // The keys go to the window's commands; a button holding the focus would take RETURN.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    // Both buttons stay disabled until the owner reports a loaded sample.
    setWritable (false);
    // The panel lets clicks through; only its buttons take them.
    setInterceptsMouseClicks (false, true);
}

void OutputPanel::resized()
{
    auto column = getLocalBounds().reduced (0, 4);
    // The stream button takes the bottom 24 pixels; the save button takes the 32 above it, inset
    // to 24 high.
    streamButton.setBounds (column.removeFromBottom (24));
    saveButton.setBounds (column.removeFromBottom (32).reduced (0, 4));
}

void OutputPanel::setWritable (bool writable)
{
    streamButton.setEnabled (writable);
    saveButton.setEnabled (writable);
}

void OutputPanel::pressStream()
{
    // A key does nothing while the button is disabled, as a click would.
    if (streamButton.isEnabled())
        streamClicked();
}

void OutputPanel::pressSave()
{
    if (saveButton.isEnabled())
        saveClicked();
}

void OutputPanel::transportChanged()
{
    // With playback stopped, this ends any recording; with none open, endRecording returns an
    // empty ClosedRecording with no lost seconds, so the button only returns to idle.
    if (! model.audio().transport().isPlaying())
        stopRecording();
    else if (output.isRecording())
        showStream (Stream::recording);
}

void OutputPanel::playStarted()
{
    // Only the colour returns to the idle one; the text stays as it was.
    streamButton.setColour (juce::TextButton::buttonColourId, darkslategrey);
}

void OutputPanel::showStream (Stream stream)
{
    struct Indication
    {
        const char* text;
        juce::uint32 colour;
    };
    // Indexed by the Stream value, so this order must match idle, waitingForPlay, recording.
    static constexpr Indication indications[] { { "stream output", 0xff2f4f4f },
                                                { "waiting play", 0xffb8860b },
                                                { "RECORDING", 0xffff0000 } };

    const auto& indication = indications[(int) stream];
    streamButton.setButtonText (indication.text);
    streamButton.setColour (juce::TextButton::buttonColourId, juce::Colour (indication.colour));
    // Only the idle state also restores the save button's colour.
    if (stream == Stream::idle)
        saveButton.setColour (juce::TextButton::buttonColourId, darkslategrey);
}

void OutputPanel::streamClicked()
{
    // With no sample loaded there is nothing to record.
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
    model.preferences().outputChosen (file);
    // An active transport records at once; otherwise the recording waits, and transportChanged
    // shows it as recording once playback runs.
    showStream (model.audio().transport().isActive() ? Stream::recording : Stream::waitingForPlay);
}

void OutputPanel::saveClicked()
{
    if (player.sample().getNumSamples() == 0)
        return;

    // A save is not possible while a recording is open, and only its button closes it.
    if (output.isRecording())
    {
        alerts::showProblem (*this, "A recording is open",
                             "\"save output\" cannot start while the stream recording holds its file. Press \""
                                 + streamButton.getButtonText() + "\" to close that recording, then press \"save output\" again.");
        return;
    }

    // Playback stops even when the dialog is then cancelled.
    model.audio().transport().stopNow();
    if (onPlaybackStopped)
        onPlaybackStopped();
    const auto file = chooseOutputFile();
    if (file == juce::File())
        return;

    // The selected mode, even while the engines playing are still being made in it.
    switch (output.save (player, model.session().state().engineMode, file))
    {
        case OutputRecorder::SaveResult::saved:
            model.preferences().outputChosen (file);
            reportSaved (file);
            break;
        case OutputRecorder::SaveResult::unwritable:
            reportUnwritable (file);
            break;
        // A cancelled render still remembers the chosen folder, as a saved one does.
        case OutputRecorder::SaveResult::cancelled:
            model.preferences().outputChosen (file);
            break;
    }
}

void OutputPanel::stopRecording()
{
    const auto closed = output.endRecording();
    showStream (Stream::idle);
    reportMissingAudio (closed);
}

void OutputPanel::reportMissingAudio (const OutputRecorder::ClosedRecording& closed)
{
    // Exactly zero means nothing was dropped, so a complete recording shows no message.
    if (closed.lostSeconds == 0.0)
        return;

    const auto name = closed.file.getFileName().quoted();
    alerts::showProblem (*this, "Part of " + name + " is missing",
                         "The recording " + name + " is missing " + juce::String (closed.lostSeconds, 1)
                             + " s where the disk could not keep up.");
}

juce::File OutputPanel::chooseOutputFile()
{
    if (beforeFileDialog)
        beforeFileDialog();

    // Offers the folder last used for saving and a name built from the session, such as "Song -
    // 80% -2st.wav".
    auto file = file_dialog::choose ({ "Select a file to SAVE to...", model.preferences().dialogFolder ("save"), "*.wav", true,
                                       suggestedOutputName (model.session().state()) });
    if (file == juce::File())
        return {};

    // The dialog adds no extension; what is written is a WAV file and is named so.
    if (! file.hasFileExtension ("wav"))
        file = file.getSiblingFile (file.getFileName() + ".wav");
    return file;
}

void OutputPanel::reportUnwritable (const juce::File& file)
{
    alerts::showProblem (*this, "Cannot write " + file.getFileName().quoted(),
                         "The file " + file.getFullPathName().quoted() + " cannot be written. Choose another folder or name.");
}

void OutputPanel::reportSaved (const juce::File& file)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (model.files().formats().createReaderFor (file));
    // When the saved file cannot be read back, the length shows as 0.0 s; the rate shown is the
    // player's.
    const double seconds = reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    alerts::show (*this, juce::MessageBoxIconType::InfoIcon, "Saved " + file.getFileName().quoted(),
                  "The output is saved in " + file.getFullPathName().quoted() + ": " + juce::String (seconds, 1)
                      + " s at " + juce::String (juce::roundToInt (player.sampleRate())) + " Hz.");
}

/*
 * Converts between what the controls and parameters hold and a FileRecord. currentRecord gathers
 * loops and the needle as seconds at the feeder's rate, both configurations, mix, speed as a
 * percent, naturalise, looping, fine tune and trainer settings. restore does the reverse by
 * setting the controls with synchronous notifications, so each value goes through the same
 * handlers as a user's edit. rememberIfChanged writes a record only when flagged stale and
 * different from the one last written.
 */
#include "MainContentComponent.h"
#include "SpeedLaw.h"

// Each file's memory: what the user set for the loaded file is kept (see FileMemory) a tick
// after it changes, and given back when the file is opened again, wherever it has moved.

FileRecord MainContentComponent::currentRecord() const
{
    const double rate = feeder.sampleRate();
    FileRecord record;
    record.audioFile = loadedFile;
    for (const auto& loop : loops.loops())
        record.loops.push_back ({ loop.name, FileRecord::secondsAt (loop.start, rate), FileRecord::secondsAt (loop.end, rate) });
    if (loops.activeIndex() >= 0)
        record.activeLoop = (size_t) loops.activeIndex();
    record.position = FileRecord::secondsAt (needle, rate);
    // Configuration 0 goes into the record's a, configuration 1 into b.
    for (auto [into, index] : { std::pair { &record.a, 0 }, std::pair { &record.b, 1 } })
        *into = { parameters.configuration (index).pitch, parameters.configuration (index).formant };
    record.mix = parameters.mix();
    // Kept as a percent through speed_law, not as the raw control value; restore converts it back.
    record.speed = speed_law::percentFromValue (parameters.speedControlValue());
    record.naturalise = parameters.naturalises();
    record.looping = loopButton.getToggleState();
    record.fineTuneCents = parameters.fineTuneCents();
    record.trainer = trainerSettings;
    return record;
}

void MainContentComponent::restore (const FileRecord& record)
{
    const double rate = feeder.sampleRate();
    const juce::int64 frames = feeder.sample().getNumSamples();

    std::vector<LoopLibrary::Loop> kept;
    for (const auto& loop : record.loops)
        kept.push_back ({ loop.name, FileRecord::frameAt (loop.start, rate), FileRecord::frameAt (loop.end, rate) });
    // A record with no active loop gives -1, so no loop is made active.
    loops.replace (std::move (kept), record.activeLoop ? (int) *record.activeLoop : -1);

    // Naturalise first: each formant is then set as kept, after the pitch it follows.
    naturaliseButton.setToggleState (record.naturalise, juce::sendNotificationSync);
    // Turning a button on selects its configuration, so the sliders that follow edit that one. B
    // comes first so that A is the one left selected.
    for (auto [button, values] : { std::pair { &bButton, record.b }, std::pair { &aButton, record.a } })
    {
        button->setToggleState (true, juce::sendNotificationSync);
        pitchSlider.setValue (values.pitch, juce::sendNotificationSync);
        formantSlider.setValue (values.formant, juce::sendNotificationSync);
    }
    mixSlider.setValue (record.mix, juce::sendNotificationSync);
    speedSlider.setValue (speed_law::valueFromPercent (record.speed), juce::sendNotificationSync);
    loopButton.setToggleState (record.looping, juce::sendNotificationSync);
    setFineTune (record.fineTuneCents);

    trainerSettings = record.trainer;
    trainerPanel.setSettings ({ trainerSettings.startPercent, trainerSettings.stepPercent, trainerSettings.everyRepeats,
                                trainerSettings.targetPercent });
    setTrainerOn (record.trainer.on);

    // Only an active loop sets the region; without one the region is left as restore found it.
    if (const auto* loop = loops.activeLoop())
        applyRegion ({ loop->start, loop->end }, RegionChange::select);
    // For a 1000-frame sample, a kept position past the end becomes frame 999. An empty sample
    // gives the range 0..0, so the needle is 0.
    needle = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, frames - 1), FileRecord::frameAt (record.position, rate));
    showRegion();
}

void MainContentComponent::rememberIfChanged()
{
    // The exchange clears the stale flag in the same step, so each change is looked at once.
    // Without a fingerprint nothing is written.
    if (! std::exchange (memoryIsStale, false) || loadedFingerprint.isEmpty())
        return;

    const auto record = currentRecord();
    if (record == lastRemembered)
        return;
    const auto written = memory.remember (loadedFingerprint, record);
    if (written.failed())
        juce::Logger::writeToLog ("Could not keep the settings of " + loadedFile.getFullPathName() + ": " + written.getErrorMessage());
    // Also updated after a failed write, so the same record is not tried again until something
    // changes.
    lastRemembered = record;
}

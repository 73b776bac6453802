/*
 * Carries each user action on the session's state to the player and transport at once, then marks
 * the state changed so that rememberIfSettled can write the file's record once the changes pause.
 * Sound edits go into current.sound and reach the player through applySound. Region edits all end
 * in applyRegion, which fits and snaps the region, gives it to the player and keeps the active
 * loop and the needle in step. Any change to the kept loops first pushes a copy onto the undo
 * history through loopsChanging. fileLoaded writes the old file's record at once, clears what
 * belongs to one file, then restores what the memory kept for the new fingerprint.
 */
#include "Session.h"
#include "SessionMemory.h"
#include "SpeedLaw.h"

#include <cmath>
#include <utility>

Session::Session (Player& p, Transport& t, const juce::File& memoryFolder)
    : player (p), transport (t), memory (memoryFolder)
{
    // The player and the transport start out matching the default-constructed state, before any
    // file is loaded.
    applySound();
    transport.setLooping (current.looping);
}

void Session::applySound()
{
    current.sound.applyTo (player);
}

// ---- the sound

void Session::setPitch (double semitones)
{
    // Only the selected configuration is edited; the other keeps its values.
    auto& values = current.sound.configurations[(size_t) current.selected];
    values.pitch = semitones;
    // With naturalise on, a pitch of +3 semitones gives a formant of -3.
    if (current.naturalise)
        values.formant = -semitones;
    applySound();
    changed();
}

void Session::setFormant (double semitones)
{
    current.sound.configurations[(size_t) current.selected].formant = semitones;
    applySound();
    changed();
}

void Session::stepPitch (double semitones)
{
    const double limit = SoundSettings::semitoneLimit;
    // The sum is clamped to ±semitoneLimit, so a step that would pass the limit stops at it.
    setPitch (juce::jlimit (-limit, limit, current.selectedConfiguration().pitch + semitones));
}

// No changed() here: the record keeps no selection, and restoring always selects A. Any value
// other than 0 selects B.
void Session::select (int configuration)
{
    // Both configurations always sound: selecting one changes nothing the player plays.
    current.selected = configuration == 0 ? 0 : 1;
}

void Session::setNaturalise (bool on)
{
    current.naturalise = on;
    // Setting the pitch to itself is what sets the formant to minus it, through setPitch.
    if (on)
        setPitch (current.selectedConfiguration().pitch);
    // Switching off counts as a change too, since the record keeps naturalise.
    changed();
}

void Session::setFineTune (double cents)
{
    // Clamped here, so values from the view and from tuneTo440 both stay within ±fineTuneLimit.
    current.sound.fineTuneCents = juce::jlimit (-SoundSettings::fineTuneLimit, SoundSettings::fineTuneLimit, cents);
    applySound();
    changed();
}

void Session::tuneTo440()
{
    // Needs an analysis with a measured tuning; without either, nothing changes. A tuning of +12
    // cents gives a fine tune of -12.
    if (current.analysis && current.analysis->tuningCents)
        setFineTune (-*current.analysis->tuningCents);
}

void Session::setMix (double amount)
{
    current.sound.mix = amount;
    applySound();
    changed();
}

void Session::setSpeedPercent (double percent)
{
    // The trainer goes off first, so the player's pass speeds are cleared and the speed set here
    // is the one that plays.
    setTrainerOn (false);
    current.sound.speedPercent = speed_law::playablePercent (percent);
    applySound();
    changed();
}

void Session::stepSpeed (double percent)
{
    // From the speed heard: the trainer's, in the speed control's direction, while it runs.
    double from = current.sound.speedPercent;
    // copysign keeps the direction of the speed control: with the control at -80 and the trainer
    // at 90 on this repeat, the step starts from -90.
    if (trainer)
        from = std::copysign (trainer->speedForRepeat (trainerRepeat()), from);
    // Stepping ends the trainer, since setSpeedPercent turns it off.
    setSpeedPercent (speed_law::steppedPercent (from, percent));
}

void Session::setLooping (bool on)
{
    current.looping = on;
    transport.setLooping (on);
    changed();
}

void Session::setEngineMode (EngineMode mode)
{
    // Only stored: neither applySound nor changed() is called, and the record keeps no engine
    // mode.
    current.engineMode = mode;
}

void Session::reset()
{
    // The trainer goes off before the speed is reset, so its pass speeds stop overriding the
    // speed.
    setTrainerOn (false);
    current.sound.configurations = {};
    current.selected = 0;
    current.sound.speedPercent = 100.0;
    current.sound.mix = 0.0;
    applySound();

    // While playing this is a seek, which the next block makes.
    player.setStartOrPosition (0);
    // The sample's frame count as the end makes the region the whole sample.
    player.setRegionEnd (player.sample().getNumSamples());
    // The loops stay kept; none is played any more.
    current.loops.deselect();
    // Playing, followPlayPosition moves the needle; stopped, it goes to 0, where playback will
    // begin.
    if (! transport.isActive())
        current.needle = 0;
    changed();
}

// ---- the play region and the loops

PlayRegion Session::region() const
{
    // Read from the player's atomics, which the audio thread also reads.
    return { player.regionStart.load(), player.regionEnd.load() };
}

RegionEdits Session::edits() const
{
    // A new RegionEdits for each edit, built on the sample and rate loaded now.
    return RegionEdits (player.sample(), player.sampleRate());
}

void Session::applyRegion (PlayRegion wanted, RegionChange change)
{
    // With nothing loaded there is no region; the edits that lead here give the empty one.
    if (player.sample().getNumSamples() == 0)
        return;

    const auto regionEdits = edits();
    // The region is fitted before it is snapped, so snapping starts from edges inside the sample.
    wanted = regionEdits.fitted (wanted);
    // A chosen loop plays exactly as it was kept, with its edges not snapped.
    if (current.snapEdges && change != RegionChange::select)
        for (const auto edge : { RegionEdge::start, RegionEdge::end })
            wanted = regionEdits.snappedToZeroCrossing (wanted, edge);

    // Only the first refinement of an active loop in a run pushes the undo history; any other kind
    // of change ends the run, so the next refinement starts a new undo step. A refine with no
    // active loop leaves the run as it was.
    if (change == RegionChange::refine && current.loops.activeLoop() != nullptr)
        loopsChanging (true);
    else if (change != RegionChange::refine)
        refiningLoop = false;
    // The region is read back from the player, so the loop and the needle take what the player
    // holds rather than what was asked.
    player.setRegion (wanted.start, wanted.end);
    const auto now = region();
    // mark leaves no loop active, refine moves the active loop to the region, and select leaves
    // the library as it is.
    if (change == RegionChange::mark)
        current.loops.deselect();
    else if (change == RegionChange::refine)
        current.loops.moveActive (now.start, now.end);

    // Stopped, playing starts at the region's start, so the needle shows it there.
    if (! transport.isActive())
        current.needle = now.start;
    changed();
}

void Session::setEdgeHere (RegionEdge edge)
{
    // As a mark, an edge set here leaves no loop active.
    applyRegion (edits().withEdgeAt (region(), edge, heardPosition()), RegionChange::mark);
}

// Seconds become frames at the player's rate; as a refine, an active loop follows the typed edge.
void Session::setEdgeAtSeconds (RegionEdge edge, double seconds)
{
    // A typed start past the end (or end before the start) takes the other edge along.
    applyRegion (edits().withEdgeAt (region(), edge, FileRecord::frameAt (seconds, player.sampleRate())),
                 RegionChange::refine);
}

void Session::nudge (RegionEdge edge, double milliseconds)
{
    // As a refine, a run of nudges to the active loop is one undo step.
    applyRegion (edits().nudged (region(), edge, milliseconds), RegionChange::refine);
}

void Session::halve()
{
    applyRegion (edits().halved (region()), RegionChange::mark);
}

void Session::doubleLength()
{
    applyRegion (edits().doubled (region()), RegionChange::mark);
}

// Any direction above 0 shifts forwards; 0 and below shift backwards.
void Session::shift (int direction)
{
    applyRegion (direction > 0 ? edits().shiftedForwards (region()) : edits().shiftedBackwards (region()),
                 RegionChange::mark);
}

void Session::setSnapEdges (bool on)
{
    current.snapEdges = on;
    // Switching on snaps the present edges at once, as a refine so that an active loop moves with
    // them; switching off leaves the edges where they are.
    if (on)
        applyRegion (region(), RegionChange::refine);
}

void Session::keepLoop()
{
    // With nothing loaded, nothing is kept and the undo history is untouched.
    if (player.sample().getNumSamples() == 0)
        return;
    const auto now = region();
    // The library as it was before the add goes on the undo history.
    loopsChanging();
    current.loops.add (now.start, now.end);
    changed();
}

void Session::selectLoop (int index)
{
    // An index the library rejects changes nothing.
    if (! current.loops.select (index))
        return;
    const auto loop = *current.loops.activeLoop();
    // As a select, the loop's edges are fitted but not snapped, and the undo history is untouched.
    applyRegion ({ loop.start, loop.end }, RegionChange::select);
    // Playing, the chosen loop starts from its beginning.
    if (transport.isActive())
        player.setStartOrPosition (loop.start);
}

void Session::stepLoop (int direction)
{
    // With no loop to step to, no index comes back and nothing happens.
    if (const auto index = direction > 0 ? current.loops.next() : current.loops.previous())
        selectLoop (*index);
}

void Session::renameLoop (int index, const juce::String& name)
{
    // Bad indexes return before loopsChanging, so a rejected rename leaves no undo step.
    if (index < 0 || index >= (int) current.loops.loops().size())
        return;
    loopsChanging();
    current.loops.rename (index, name);
    changed();
}

void Session::removeLoop (int index)
{
    // Same check as renameLoop: a bad index records no undo step.
    if (index < 0 || index >= (int) current.loops.loops().size())
        return;
    loopsChanging();
    current.loops.remove (index);
    changed();
}

void Session::loopsChanging (bool refinement)
{
    // A refinement while a run is on records nothing, so the state before the run's first edit
    // stays the undo step; any other change always records and ends the run.
    if (refinement && refiningLoop)
        return;
    refiningLoop = refinement;
    loopsUndone.push_back (current.loops);
    // Past loopHistoryLimit the oldest entry goes, so at most 100 changes can be undone.
    if (loopsUndone.size() > loopHistoryLimit)
        loopsUndone.erase (loopsUndone.begin());
    // Any new change clears the redo history.
    loopsRedone.clear();
}

bool Session::undoLoops()
{
    return restoreLoops (loopsUndone, loopsRedone);
}

bool Session::redoLoops()
{
    return restoreLoops (loopsRedone, loopsUndone);
}

// The loops as last kept on one history, the loops now going on the other.
bool Session::restoreLoops (std::vector<LoopLibrary>& from, std::vector<LoopLibrary>& to)
{
    if (from.empty())
        return false;
    // The loops now go on the other history before they are replaced, so a redo can give back what
    // an undo took.
    to.push_back (current.loops);
    // back() is the latest entry, as both histories are oldest first.
    auto loops = std::move (from.back());
    from.pop_back();
    loopsRestored (std::move (loops));
    return true;
}

void Session::loopsRestored (LoopLibrary loops)
{
    // A restore ends any refinement run, so the next refine records a new undo step.
    refiningLoop = false;
    current.loops = std::move (loops);
    // With an active loop the region follows it; with none, the region stays as it was.
    if (const auto* loop = current.loops.activeLoop())
    {
        const auto active = *loop;
        applyRegion ({ active.start, active.end }, RegionChange::select);
    }
    changed();
}

void Session::playFrom (juce::int64 frame)
{
    const auto now = region();
    // Outside the region it widens to the whole sample as a mark, which leaves no loop active
    // while the loop stays kept. E.g. region 1000..2000 and frame 5000: the region becomes
    // 0..length, then playback goes to 5000.
    if (frame < now.start || frame >= now.end)
        applyRegion ({ 0, player.sample().getNumSamples() }, RegionChange::mark);
    player.setStartOrPosition (frame);
}

// ---- the needle

juce::int64 Session::heardPosition() const
{
    return transport.isActive() ? player.playPosition.load() : current.needle;
}

void Session::followPlayPosition()
{
    // Stopped, the needle stays where it was.
    if (! transport.isActive())
        return;
    const auto position = player.playPosition.load();
    // A playback that ended after the read put the position back at the region's start: the
    // needle keeps the place it had reached, which the memory keeps once playback pauses.
    if (player.state.load() != Player::TransportState::stopped && position != current.needle)
    {
        // Only a real move marks the state changed, so a still position does not keep
        // rememberIfSettled from settling.
        current.needle = position;
        changed();
    }
}

void Session::backToStart()
{
    const auto start = player.regionStart.load();
    if (transport.isActive())
        player.setStartOrPosition (start); // a seek at the next block
    current.needle = start;
}

// ---- the speed trainer

juce::String Session::setTrainerOn (bool on)
{
    if (! on)
    {
        // Only a running trainer touches the player: its pass speeds are cleared and the offline
        // render goes back to one pass.
        if (trainer)
        {
            trainer.reset();
            player.clearPassSpeeds();
            player.offlinePasses = 1;
        }
        // The flag and the change mark are set even when no trainer ran.
        current.trainer.on = false;
        changed();
        return {};
    }

    const auto& settings = current.trainer;
    // make checks the settings first; on an error the trainer and current.trainer.on stay as they
    // were.
    const auto made = SpeedTrainer::make (settings.startPercent, settings.stepPercent, settings.everyRepeats, settings.targetPercent);
    if (! made.trainer)
        return made.error;

    // A running trainer is replaced by the new one, which is how setTrainerSettings brings new
    // settings into a running schedule.
    trainer = made.trainer;
    current.trainer.on = true;
    player.setPassSpeeds (*trainer);
    // "save output" renders the whole schedule.
    player.offlinePasses = trainer->repeatCount();
    // The repeats are the loop's passes; playing, they count again from the region's start.
    if (! current.looping)
        setLooping (true);
    if (transport.isActive())
        player.setStartOrPosition (player.regionStart.load());
    changed();
    return {};
}

juce::String Session::setTrainerSettings (FileRecord::SpeedTrainer settings)
{
    // Settings are checked before anything is stored, so a failed make leaves the old settings in
    // place.
    const auto made = SpeedTrainer::make (settings.startPercent, settings.stepPercent, settings.everyRepeats, settings.targetPercent);
    if (! made.trainer)
        return made.error;

    // The running flag comes from the state, whatever the given settings say.
    settings.on = current.trainer.on;
    current.trainer = settings;
    changed();
    // A running trainer is rebuilt with the new settings; a stopped one stays stopped and the
    // result is empty.
    return trainer ? setTrainerOn (true) : juce::String();
}

int Session::trainerRepeat() const
{
    return transport.isActive() ? player.completedPasses.load() : 0;
}

// ---- the file

void Session::analysisFound (const RecordingAnalysis& analysis)
{
    // No changed(): the record keeps no analysis.
    current.analysis = analysis;
}

void Session::fileLoaded (const juce::File& file, const juce::String& fingerprint)
{
    // The file played until now keeps what was set for it.
    rememberIfSettled (0, true);

    // What belongs to one file is cleared before the memory is asked, so a file without a record
    // starts from these values.
    current.file = file;
    current.fingerprint = fingerprint;
    current.analysis.reset();
    // -1 means no active loop.
    current.loops.replace ({}, -1);
    // The undo history was of the previous file's loops and is dropped with them.
    loopsUndone.clear();
    loopsRedone.clear();
    current.needle = 0;
    // One song's key and speed are not the next one's.
    current.sound = {};
    current.selected = 0;
    current.naturalise = false;

    if (const auto kept = memory.recall (fingerprint))
    {
        // The record's seconds become frames at the loaded sample's rate, with the needle kept
        // within its frames.
        current = session_memory::restored (current, *kept, player.sampleRate(), player.sample().getNumSamples());
        transport.setLooping (current.looping);
        // The needle is saved and put back because applyRegion, stopped, moves it to the region's
        // start.
        const auto needle = current.needle;
        // A trainer kept as running is rebuilt from the kept settings; kept as off, a trainer
        // still running from the previous file ends.
        setTrainerOn (current.trainer.on);
        if (const auto* loop = current.loops.activeLoop())
            applyRegion ({ loop->start, loop->end }, RegionChange::select);
        current.needle = needle;
    }
    // Runs whether or not a record was found, so the player takes either the defaults or the kept
    // sound.
    applySound();

    // The state just loaded counts as written, and the change marks that restoring set are
    // cleared, so opening a file writes nothing back.
    lastRemembered = record();
    pendingChange = changedSinceLook = false;
}

FileRecord Session::record() const
{
    return session_memory::recordOf (current, player.sampleRate());
}

void Session::rememberIfSettled (juce::uint32 nowMilliseconds, bool immediately)
{
    // Nothing pending, or no file loaded (empty fingerprint), and nothing is written.
    if (! pendingChange || current.fingerprint.isEmpty())
        return;
    if (! immediately)
    {
        // A look that finds a change restarts the pause at that look's time. E.g. a change seen at
        // 1000 ms and none after: at 1400 it waits (400 < 500), and at 1500 it writes.
        if (std::exchange (changedSinceLook, false))
            lastChange = nowMilliseconds;
        // Unsigned subtraction, so the elapsed time comes out right even when the millisecond
        // counter wraps past zero.
        if (nowMilliseconds - lastChange < pauseMilliseconds)
            return;
    }
    // The marks clear before the write, so another attempt waits for a new change.
    pendingChange = changedSinceLook = false;

    const auto kept = record();
    // A change that came back to what was last written, such as a pitch moved and moved back,
    // writes nothing.
    if (kept == lastRemembered)
        return;
    const auto written = memory.remember (current.fingerprint, kept);
    if (written.failed())
        juce::Logger::writeToLog ("Could not keep the settings of " + current.file.getFullPathName() + ": "
                                  + written.getErrorMessage());
    // Set even when the write failed, so the same record is not tried again.
    lastRemembered = kept;
}

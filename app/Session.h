#pragma once
#include "Player.h"
#include "FileMemory.h"
#include "RegionEdits.h"
#include "SessionState.h"
#include "SpeedTrainer.h"
#include "Transport.h"

#include <optional>

// The application's state (SessionState) and every action on it, without a GUI. Each action sets
// the player at once; the views call the actions and then show state(). The file
// loaded keeps its settings in the file memory, written once the changes have paused.
//
// The play region is the player's: it holds it for the audio thread, and region() reads
// it back. [message thread]
class Session final
{
public:
    Session (Player& player, Transport& transport, const juce::File& memoryFolder);

    const SessionState& state() const noexcept { return current; }

    // ---- the sound: A and B, the speed, the mix
    // Of the selected configuration; with naturalise on, a new pitch also sets the formant.
    void setPitch (double semitones);
    void setFormant (double semitones);
    void stepPitch (double semitones); // within -24..24
    void select (int configuration);   // 0 = A, 1 = B
    // Switching on sets the selected configuration's formant to minus its pitch at once; the
    // other follows at its next pitch change. Switching off leaves the formants as they are.
    void setNaturalise (bool on);
    // In cents on top of both pitches, within SoundSettings::fineTuneLimit.
    void setFineTune (double cents);
    // The fine tune that corrects the measured tuning, when there is one.
    void tuneTo440();
    void setMix (double amount); // 0 = A only, 1 = B only
    // Signed, negative backwards, made playable (see SpeedLaw.h). A hand on the speed ends the
    // trainer.
    void setSpeedPercent (double percent);
    // By a whole number of percents, landing on whole percents, never across directions; from the
    // speed the trainer had reached when it runs.
    void stepSpeed (double percent);
    void setLooping (bool on);
    void setEngineMode (EngineMode mode);
    // Both configurations, speed and mix to 0, A selected, the trainer off and the region the
    // whole sample (a seek while playing); naturalise, the fine tune and the loops stay.
    void reset();

    // ---- the play region and the loops
    enum class RegionChange
    {
        mark,   // taken from nowhere: no loop is active any more
        refine, // the active loop follows
        select  // a loop was chosen
    };
    PlayRegion region() const;
    // The region fitted into the sample (snapped unless a loop was chosen) goes to the player at
    // once, playing or not; stopped, the needle moves to its start.
    void applyRegion (PlayRegion region, RegionChange change);
    // "[" and "]": an edge where playback is heard (the needle when stopped).
    void setEdgeHere (RegionEdge edge);
    void setEdgeAtSeconds (RegionEdge edge, double seconds); // typed
    void nudge (RegionEdge edge, double milliseconds);
    // A new region from this one (a kept loop stays where it is): half as long, twice as long, or
    // as long and just after (+1) or before (-1) it.
    void halve();
    void doubleLength();
    void shift (int direction);
    void setSnapEdges (bool on);
    void keepLoop();
    void selectLoop (int index);    // playing, the loop starts from its beginning
    void stepLoop (int direction);  // +1 next, -1 previous
    void renameLoop (int index, const juce::String& name);
    void removeLoop (int index);
    // The kept loops as before their last change (a loop kept, renamed, removed, or refined by a
    // run of edits), and again as after it; the region follows the active loop. False when there
    // is nothing to undo (redo).
    bool undoLoops();
    bool redoLoops();

    // Playing, from a frame outside the region: the region becomes the whole sample, so that
    // playback goes on from there (a kept loop stays kept); inside it, a seek.
    void playFrom (juce::int64 frame);

    // ---- the needle
    // Where a region edge set "here" goes: the play position while playing, else the needle.
    juce::int64 heardPosition() const;
    // The needle follows playback, and stays where it ended (kept with the file).
    void followPlayPosition();
    // HOME: the needle to the region's start; playing, a seek there.
    void backToStart();

    // ---- the speed trainer
    // Empty on success, else why the schedule cannot run (the trainer stays off). Turning it on
    // turns loop on; playing, the repeats count again from the region's start.
    juce::String setTrainerOn (bool on);
    // New settings (their `on` is ignored); a running trainer goes on with them. Empty on
    // success, else why they make no schedule (and the settings stay).
    juce::String setTrainerSettings (FileRecord::SpeedTrainer settings);
    const std::optional<SpeedTrainer>& runningTrainer() const noexcept { return trainer; }
    // The repeat playing (0 when stopped) and its speed in percent, while the trainer runs.
    int trainerRepeat() const;

    // ---- the file
    // A file was loaded into the player: its identity; what its memory kept is
    // given back, else it starts with the sound at its defaults (A and B at 0 semitones, A
    // selected, naturalise off, 100 %, mix 0, no fine tune) and no loops. The practice habits
    // carry over either way unless kept for the file: the trainer's settings, the engine mode,
    // loop and snap.
    void fileLoaded (const juce::File& file, const juce::String& fingerprint);
    // Its tuning and key, measured after it was loaded.
    void analysisFound (const RecordingAnalysis& analysis);
    // What the memory keeps of the state now.
    FileRecord record() const;
    // Called every few tens of milliseconds with the time: writes the record of the file loaded
    // once it changed and no change was seen for `pauseMilliseconds`, or at once when
    // `immediately` is true; says why in the log when it cannot.
    void rememberIfSettled (juce::uint32 nowMilliseconds, bool immediately = false);
    static constexpr juce::uint32 pauseMilliseconds = 500;
    // What the file memory has to tell the user (a record kept by a later version), each once.
    juce::StringArray takeNotices() const { return memory.takeNotices(); }

private:
    void applySound();
    RegionEdits edits() const;
    void changed() { pendingChange = changedSinceLook = true; }
    // Before the kept loops change: what they were goes on the undo history. A run of refinements
    // of the same loop is one change.
    void loopsChanging (bool refinement = false);
    bool restoreLoops (std::vector<LoopLibrary>& from, std::vector<LoopLibrary>& to);
    void loopsRestored (LoopLibrary loops);
    static constexpr size_t loopHistoryLimit = 100;

    Player& player;
    Transport& transport;
    FileMemory memory;
    SessionState current;
    std::optional<SpeedTrainer> trainer; // while the trainer runs
    FileRecord lastRemembered;
    bool pendingChange = false;    // something the record keeps may have changed since it was written
    bool changedSinceLook = false; // since rememberIfSettled last looked
    juce::uint32 lastChange = 0;   // when rememberIfSettled last saw a change
    std::vector<LoopLibrary> loopsUndone, loopsRedone; // oldest first
    bool refiningLoop = false;     // the last change of the loops was a refinement
};

#pragma once
#include "AppModel.h"
#include "CommandTable.h"
#include "ConfigurationPanel.h"
#include "KeyList.h"
#include "KeyRouter.h"
#include "LoopList.h"
#include "OutputPanel.h"
#include "RegionMouse.h"
#include "SoundSliders.h"
#include "TimeDisplay.h"
#include "TrainerPanel.h"
#include "TransportBar.h"
#include "TuningPanel.h"
#include "VarnelLookAndFeel.h"
#include "Waveform.h"

#include <functional>
#include <memory>

// The main window's content: lays out the views of the model (the waveform, the loops, the
// times, the trainer, the tuning, the sliders, A and B with the mix, the transport buttons and
// the outputs), runs the keys' commands, takes dropped files, and refreshes every view from the
// session's state after each action, without notifications. [message thread]
class MainContentComponent final : public juce::Component,
                                   public juce::FileDragAndDropTarget,
                                   public juce::Timer
{
public:
    explicit MainContentComponent (AppModel& model);
    ~MainContentComponent() override;

    // Below this size some control would be cut off or unreadable.
    static constexpr int minimumWidth = 960, minimumHeight = 600;
    // The loop list's column right of the waveform, the strip of times and trainer under it, and
    // the least width of the column of A, B, mix and the outputs.
    static constexpr int loopColumnWidth = 264, practiceStripHeight = 70, outputColumnWidth = 300;

    // Takes over what the other threads have finished: the player's transport changes, rebuilt
    // engines, a finished load, a device started at a new rate, a recording a device's stop
    // closed; frees what the audio thread put aside. The timer calls it every few tens of
    // milliseconds.
    void takeBackgroundWork();

    // A file loaded is shown (the window's title names it).
    std::function<void (const juce::File&)> onFileShown;

    // Runs the command of a key, wherever the keyboard focus is, except while text is typed into
    // a field; false for a key that has none.
    bool keyCommand (const juce::KeyPress& key);

    // Every view shows the session's state, without notifying anyone: after each action, and
    // after a change of the session made elsewhere.
    void showState();

    // The "Audio settings" window, while it is open.
    juce::Component* audioSettingsWindow() const { return transportBar.audioSettingsWindow(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Every few tens of milliseconds: the background work, the needle, the trainer's status, the
    // session's memory and the window's placement.
    void timerCallback() override;

private:

    void showRegion();
    void showBeats();
    void showTimes();
    void showTrainer();
    void showLoadProgress();
    // What the storage has to tell the user (a damaged file set aside, changes that cannot be
    // kept), each once.
    void showNotices();

    void open (const juce::File& file);
    void opened (FileOpener::Opened& opened);

    // The keys' commands (see CommandTable.h).
    void perform (commands::Invocation invocation);
    void playLoop (int index); // from 0
    void setTrainerOn (bool on);
    void trainerSettingsChanged (const TrainerPanel::Settings& settings);
    void showKeyList();
    // What each row of the key list drives from MIDI, and what a click on one learns.
    static std::vector<MidiMapping::Target> keyListTargets();
    KeyList::Rows keyListRows() const;
    // The keys in use, in the tooltips and the key list.
    void showKeys();
    void showMidiNotes();
    void runMidi (const MidiMapping::Action& action);
    void openRecent (int number); // from 1, the latest first
    void showRecentMenu();

    AppModel& model;
    Session& session;
    AudioHost& host;
    VarnelLookAndFeel lookAndFeel;

    Waveform waveform;
    RegionMouse regionMouse { session, host.player(), host.transport(), waveform };
    LoopList loopList;
    TimeDisplay timeDisplay;
    TrainerPanel trainerPanel;
    TuningPanel tuningPanel;
    juce::TextButton recentButton { "recent" }, snapButton { "snap" }, keysButton { "?" };
    SoundSliders soundSliders { session };
    ConfigurationPanel configurationPanel { model };
    TransportBar transportBar { model };
    OutputPanel outputPanel { model };
    double loadProgress = 0.0; // shown by loadProgressBar
    juce::ProgressBar loadProgressBar { loadProgress };
    juce::TextButton cancelLoadButton { "cancel" };
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<KeyRouter> keyRouter;
    juce::Component::SafePointer<KeyList> keyList; // while the key list is open
    int timerTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

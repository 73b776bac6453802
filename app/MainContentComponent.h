#pragma once
#include "AudioHost.h"
#include "CommandTable.h"
#include "EngineRebuilder.h"
#include "FileLoader.h"
#include "LoopList.h"
#include "MixSlider.h"
#include "Preferences.h"
#include "Session.h"
#include "RegionEdits.h"
#include "SemitoneSlider.h"
#include "SpeedSlider.h"
#include "TimeDisplay.h"
#include "TrainerPanel.h"
#include "TuningPanel.h"
#include "VarnelLookAndFeel.h"
#include "Waveform.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

// The whole content of the main window: lays out the controls and the waveform and wires them to
// the session, the audio host, the file loader, the engine rebuilder and the preferences; it is
// the listener of every control and the target of dropped files. [message thread]
class MainContentComponent final : public juce::Component,
                                   public juce::Button::Listener,
                                   public juce::Slider::Listener,
                                   public juce::FileDragAndDropTarget,
                                   public juce::FocusChangeListener,
                                   public juce::Timer
{
public:
    // The device state and the preferences live in storageFolder.
    explicit MainContentComponent (const juce::File& storageFolder = defaultStorageFolder());
    ~MainContentComponent() override;

    // The user's application-data folder / "Fennick" / "Varnel".
    static juce::File defaultStorageFolder();

    // Below this size some control would be cut off or unreadable.
    static constexpr int minimumWidth = 960, minimumHeight = 600;
    // The loop list's column right of the waveform, the strip of times and trainer under it, and
    // the least width of the column of A, B, mix and the outputs.
    static constexpr int loopColumnWidth = 264, practiceStripHeight = 70, outputColumnWidth = 300;

    // The main window's placement as last kept (DocumentWindow::getWindowStateAsString), empty
    // before the first.
    juce::String windowPlacement() const { return preferences.windowPlacement(); }

    // Runs the command of a key, wherever the keyboard focus is, except while text is typed into
    // a field; false for a key that has none.
    bool keyCommand (const juce::KeyPress& key);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;
    void globalFocusChanged (juce::Component* focused) override;

    // Takes over what the other threads have finished: the player's transport changes, rebuilt
    // engines, a finished load, a device started at a new rate, a recording a device's stop
    // closed; frees what the audio thread put aside. The timer calls it every few tens of
    // milliseconds.
    void takeBackgroundWork();

    // Deletes the auxiliary windows that are still open and enables the settings button.
    void closeAuxWindows();

    // Opens the "Audio settings" window, closing any other first.
    void showAudioSettings();

    // Stops playback and starts loading the file at the device rate in the background; the
    // player gets it and the waveform shows it once loaded. A file that cannot be read, or that
    // the engines cannot play, leaves the previous sample in place.
    void loadFile (const juce::File& file);

    // Opens the file opened last, if it is still there; a failure is not announced.
    void openLastFile();

    // The device, the player and the recorder.
    AudioHost& audio() noexcept { return host; }

    // Whether a load is in progress, and why the last one failed (empty after a success).
    bool isLoading() const noexcept { return loader.isLoading(); }
    const juce::String& loadProblem() const noexcept { return lastLoadProblem; }

private:
    friend struct MainContentInspector; // tests reach the controls and the state behind them

    // A mouse position on the waveform: the sample frame under it.
    struct WaveformHit
    {
        juce::int64 frame;
    };

    void addTransportButton (juce::Button& button);
    std::array<juce::Button*, 16> listenedButtons();
    void setUpPracticeControls();
    std::array<juce::Slider*, 4> listenedSliders();

    void transportChanged();
    void playClicked();
    void setStreamIndicator (int mode);

    // Live recording and the save job.
    void streamClicked();
    void saveClicked();
    void stopRecording();
    // Tells the user how much of the recording the disk could not take, if anything.
    void reportMissingAudio (const OutputRecorder::ClosedRecording& closed);
    void stopPlaybackNow();
    // Asks for the output file; none when the dialog was cancelled.
    juce::File chooseOutputFile();
    void reportUnwritable (const juce::File& file);
    void reportSaved (const juce::File& file);

    // A modal message box in the application's look, for anything the user must know to go on.
    void showProblem (const juce::String& title, const juce::String& text);
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text);

    void showOpenDialog();
    void fileChosen (const juce::File& chosen); // an empty file: the dialog was cancelled
    void openFile (const juce::File& file);
    void loadFinished (FileLoader::Loaded& loaded);
    void cancelLoad();
    void showLoadProgress();

    // The "fine" switch: the engine mode of A and B alike. A change makes the loaded sample's
    // engines anew on the rebuilder's thread, which the player takes over at the start of a block.
    EngineMode selectedEngineMode() const;
    void engineModeClicked();
    // Starts a rebuild when the engines last offered are not in the selected mode.
    void matchEnginesToSelectedMode();
    void enginesRebuilt (std::unique_ptr<PreparedSample> engines);

    // Every view shows the session's state, without notifying anyone.
    void showState();
    void naturaliseClicked();
    void configSelected (juce::Button& button);
    void resetClicked();

    std::optional<WaveformHit> hitOnWaveform (const juce::MouseEvent& e, bool clampToView) const;
    void seek (WaveformHit hit);
    // The marker within grabbing reach of a press, if any.
    std::optional<RegionEdge> markerNear (const juce::MouseEvent& e) const;
    // The region with an edge dragged to a frame.
    PlayRegion draggedEdge (RegionEdge edge, juce::int64 frame) const;

    // The keys' commands (see CommandTable.h).
    void perform (commands::Invocation invocation);
    // Makes the key forwarder and listens with it to this component, every control in it and
    // the top-level component.
    void listenToKeys();
    // Adds (or removes) the key forwarder to the component and everything in it.
    void forwardKeysOf (juce::Component& component, bool forward);
    // What a click on the button does, when it is enabled.
    void clickFromKey (juce::Button& button);
    void showKeyList();
    void playFromNeedle();
    void openRecent (int number); // from 1, the latest first
    void showRecentMenu();

    // The play region, the loops and the needle as the views show them (see RegionControl.cpp).
    PlayRegion playRegion() const;
    void applyRegion (PlayRegion region, Session::RegionChange change);
    void editRegion (commands::Invocation invocation);
    void showRegion();
    void followPlayPosition();
    void showTimes();

    // The speed trainer's panel (see TrainerControl.cpp).
    void setTrainerOn (bool on);
    void trainerSettingsChanged (const TrainerPanel::Settings& settings);
    void showTrainer();

    const juce::File storageFolder;
    AudioHost host { storageFolder.getChildFile ("VarnelSettings.xml") };
    Player& player = host.player();
    Transport& transport = host.transport();
    OutputRecorder& output = host.recorder();

    juce::TextButton recentButton { "recent" }, snapButton { "snap" }, keysButton { "?" };
    juce::TextButton openButton { "open" }, playButton { "play" }, pauseButton { "||" },
        settingsButton { "settings" }, streamButton { "stream output" }, loopButton { "loop" },
        naturaliseButton { "naturalise formants" }, freezeButton { "freeze" }, resetButton { "reset" },
        aButton { "A" }, bButton { "B" }, saveButton { "save output" }, fineButton { "fine" };
    MixSlider mixSlider;
    SemitoneSlider pitchSlider, formantSlider;
    SpeedSlider speedSlider;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::AudioFormatManager formatManager;

    // ---- message thread
    juce::Array<juce::Component::SafePointer<juce::Component>> auxWindows;
    Preferences preferences { storageFolder };
    juce::String currentFileName;
    juce::String lastLoadProblem; // why the last load failed, one line; empty after a success
    FileLoader loader { formatManager };
    EngineRebuilder rebuilder;
    bool announceNextLoad = false;   // a load the user asked for is explained when it fails
    double loadProgress = 0.0;       // shown by loadProgressBar
    juce::ProgressBar loadProgressBar { loadProgress };
    juce::TextButton cancelLoadButton { "cancel" };
    juce::uint32 loadStartedAt = 0;
    double loadRate = 0.0;           // the rate the last load was started at

    Waveform waveform;

    // the file last asked for
    juce::File currentFile;
    VarnelLookAndFeel lookAndFeel;
    juce::Label pitchLabel, speedLabel, formantLabel;

    // For callbacks that may come after this component is gone.
    const juce::Component::SafePointer<MainContentComponent> messageTarget { this };

    // ---- message thread
    juce::FlexBox buttonBox;
    int timerTicks = 0;

    // ---- message thread: the practice workflow
    LoopList loopList;
    TimeDisplay timeDisplay;
    TrainerPanel trainerPanel;
    TuningPanel tuningPanel;
    Session session { player, transport, storageFolder.getChildFile ("files") };
    std::unique_ptr<juce::KeyListener> keyForwarder;
    juce::Component::SafePointer<juce::Component> keySource; // the top-level component it listens to
    juce::Component::SafePointer<juce::Component> focusedControl; // the control with the focus it also listens to
    std::optional<RegionEdge> draggedMarker;                 // while a marker is dragged

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

#pragma once
#include "AudioHost.h"
#include "EngineRebuilder.h"
#include "FileLoader.h"
#include "Preferences.h"
#include "Session.h"

#include <optional>

// Opening files and keeping the player's engines in the session's engine mode, without a GUI:
// loads run on the loader's thread and rebuilds on the rebuilder's, and what they finish is taken
// over here on the message thread, where the player, the session and the preferences learn of it.
// [message thread]
class FileOpener final
{
public:
    FileOpener (AudioHost& host, Session& session, Preferences& preferences);

    // The formats a file can be opened in, for the dialog's pattern and a drop's test.
    juce::AudioFormatManager& formats() noexcept { return formatManager; }
    bool canOpen (const juce::File& file) const;

    // A file the user chose: it becomes the latest recent file, and a failure is explained.
    void open (const juce::File& file);
    // Loads the file again at the device's rate, quietly (a failure is not announced): playback of
    // the previous sample stops at once, and it stays loaded until the new one is ready. With no
    // device open the file keeps its own rate, as far as the engines take it.
    void load (const juce::File& file);
    // The file opened last, quietly, if it is still there.
    void openLast();
    // Ends the load in progress; the sample already loaded stays.
    void cancel();

    bool isLoading() const noexcept { return loader.isLoading(); }
    // From a load's start until the tuning and key of the sample it brought are taken.
    bool isAnalysing() const noexcept { return loader.isAnalysing(); }
    double progress() const noexcept { return loader.progress(); }
    juce::File fileBeingLoaded() const { return loader.fileBeingLoaded(); }
    // Whether a load has gone on long enough for the user to notice it.
    bool loadIsNoticeable (juce::uint32 nowMilliseconds) const;
    // The file last asked for, loaded or not: a device-rate change loads it again.
    const juce::File& file() const noexcept { return currentFile; }
    // Why the last load failed, one line; empty after a success.
    const juce::String& loadProblem() const noexcept { return lastLoadProblem; }

    // Makes the loaded sample's engines anew when they are not in the session's engine mode.
    void matchEnginesToMode();

    // A finished load, as the views must show it.
    struct Opened
    {
        juce::File file;
        bool loaded = false;       // else the previous sample stays
        PeakCache peaks;           // of the sample loaded
        juce::String problemTitle; // what the user must be told, if anything
        juce::String problemText;
    };
    // Takes over what the threads finished: rebuilt engines, and a finished load, once.
    std::optional<Opened> takeFinished();
    // Gives the session the tuning and key of the sample loaded, once they are measured: whether
    // they were.
    bool takeAnalysis();
    // The sample is kept at the device's rate: after a device started at another rate than the
    // one the sample was loaded (or is loading) at, it is loaded again. Whether it is.
    bool reloadAtNewDeviceRate();

private:
    void loaded (FileLoader::Loaded& result, Opened& opened);

    AudioHost& host;
    Session& session;
    Preferences& preferences;
    juce::AudioFormatManager formatManager;
    FileLoader loader { formatManager };
    EngineRebuilder rebuilder;
    juce::File currentFile;
    juce::String lastLoadProblem;
    bool announceNextLoad = false; // a load the user asked for is explained when it fails
    juce::uint32 loadStartedAt = 0;
    double loadRate = 0.0; // the rate the last load was started at

    JUCE_DECLARE_NON_COPYABLE (FileOpener)
};

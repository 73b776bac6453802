#include "FileOpener.h"
#include "AudioFormats.h"

#include <utility>

FileOpener::FileOpener (AudioHost& h, Session& s, Preferences& p)
    : host (h), session (s), preferences (p)
{
    audio_formats::registerAll (formatManager);
}

bool FileOpener::canOpen (const juce::File& file) const
{
    return formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr;
}

void FileOpener::open (const juce::File& file)
{
    // Remembered even when the load fails: a rate change tries this file again.
    currentFile = file;
    announceNextLoad = true;
    load (file);
    preferences.fileOpened (file);
}

void FileOpener::load (const juce::File& file)
{
    host.transport().stopNow();
    currentFile = file;
    loadRate = host.deviceRate();
    loader.start (file, loadRate, session.state().engineMode);
    loadStartedAt = juce::Time::getMillisecondCounter();
}

void FileOpener::openLast()
{
    const auto recent = preferences.recentFiles();
    if (! recent.isEmpty())
        load (recent[0]);
}

void FileOpener::cancel()
{
    loader.cancel();
    // A rate change then loads the sample that stayed.
    currentFile = session.state().file;
}

bool FileOpener::loadIsNoticeable (juce::uint32 nowMilliseconds) const
{
    return loader.isLoading() && nowMilliseconds - loadStartedAt >= 500;
}

// The player takes the rebuilt engines in place of the old ones without losing its place (see
// Player::offerEngines).
void FileOpener::matchEnginesToMode()
{
    auto& player = host.player();
    const auto mode = session.state().engineMode;
    // Switched back before a rebuild ended, the engines in place are already the right ones.
    if (player.sample().getNumChannels() == 0 || player.engineMode() == mode)
    {
        rebuilder.cancel();
        return;
    }
    rebuilder.start (player.sharedSample(), player.sharedFrontier(), player.sampleRate(), mode);
}

std::optional<FileOpener::Opened> FileOpener::takeFinished()
{
    auto& player = host.player();
    // Engines for a sample that a load has replaced since are dropped.
    if (auto engines = rebuilder.takeFinished())
        if (player.offerEngines (std::move (engines)))
            host.takeOfferIfNothingRenders();

    auto result = loader.takeFinished();
    if (result == nullptr)
        return std::nullopt;
    Opened opened;
    loaded (*result, opened);
    return opened;
}

bool FileOpener::takeAnalysis()
{
    const auto analysis = loader.takeAnalysis();
    if (analysis)
        session.analysisFound (*analysis);
    return analysis.has_value();
}

bool FileOpener::reloadAtNewDeviceRate()
{
    if (! host.takeDeviceStart() || ! currentFile.existsAsFile()
        || (loader.isLoading() ? loadRate : host.player().sampleRate()) == host.deviceRate())
        return false;
    load (currentFile);
    return true;
}

void FileOpener::loaded (FileLoader::Loaded& result, Opened& opened)
{
    const bool announce = std::exchange (announceNextLoad, false);
    lastLoadProblem = result.problem;
    opened.file = result.file;
    if (result.sample == nullptr)
    {
        if (announce)
        {
            opened.problemTitle = "Cannot open " + result.file.getFileName().quoted();
            opened.problemText = "The file " + result.file.getFullPathName().quoted() + " cannot be opened: " + lastLoadProblem + ".";
        }
        return;
    }

    host.player().offer (std::move (result.sample));
    host.takeOfferIfNothingRenders();
    // A load started before the engine mode changed brings engines in the mode it had.
    matchEnginesToMode();
    // What was set for this file before, wherever it was then.
    session.fileLoaded (result.file, result.fingerprint);
    opened.loaded = true;
    opened.peaks = std::move (result.peaks);

    if (announce && host.deviceRate() <= 0.0)
    {
        opened.problemTitle = "No audio device is open";
        opened.problemText = "The file is loaded at its own rate, so its waveform shows and \"save output\" works, but "
                             "nothing can play until an audio device is open. Choose one with the \"settings\" button.";
    }
}

#include "MainContentComponent.h"

// The "fine" switch. The selected mode is the session's, kept in the preferences; loads make
// their engines in it, and a change makes the loaded sample's engines anew off the audio thread,
// which the player takes over in place of the old ones without losing its place (see
// Player::offerEngines).

EngineMode MainContentComponent::selectedEngineMode() const
{
    return session.state().engineMode;
}

void MainContentComponent::engineModeClicked()
{
    session.setEngineMode (fineButton.getToggleState() ? EngineMode::fine : EngineMode::classic);
    preferences.engineModeChosen (selectedEngineMode());
    matchEnginesToSelectedMode();
}

void MainContentComponent::matchEnginesToSelectedMode()
{
    // Switched back before a rebuild ended, the engines in place are already the right ones.
    if (player.sample().getNumChannels() == 0 || player.engineMode() == selectedEngineMode())
    {
        rebuilder.cancel();
        return;
    }
    rebuilder.start (player.sharedSample(), player.sampleRate(), selectedEngineMode());
}

void MainContentComponent::enginesRebuilt (std::unique_ptr<PreparedSample> engines)
{
    // Engines for a sample that a load has replaced since are dropped.
    if (player.offerEngines (std::move (engines)))
        host.takeOfferIfNothingRenders();
}

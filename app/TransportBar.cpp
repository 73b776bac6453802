/*
 * Builds the row of eight buttons from one table, lays them out in a wrapping flex box, and routes
 * each click or keyed command to the transport, the session, a dialog or the settings window.
 * Transport changes happen on the player's side, so transportChanged() and showStopped() bring the
 * buttons back in line afterwards, always without notification, so that no click is replayed. The
 * settings window is created with new and deleted only in closeAudioSettings(); a SafePointer
 * tracks it.
 */
#include "TransportBar.h"
#include "KeyedTooltips.h"
#include "Alerts.h"
#include "ButtonPress.h"
#include "AudioFormats.h"
#include "CommandTable.h"
#include "DeviceWindow.h"
#include "FileDialog.h"

namespace
{
const juce::Colour darkgoldenrod { 0xffb8860b };
const juce::Colour goldenrod { 0xffdaa520 };
// How many ticks of the window's timer a blink lasts.
constexpr int ticksPerBlink = 15;
} // namespace

TransportBar::TransportBar (AppModel& m) : model (m), transport (m.audio().transport())
{
    using commands::Id;
    // Each tuple gives the button, its ID, its flex width in pixels and the command whose key its
    // tooltip shows.
    for (auto [button, id, width, command] : {
             std::tuple { &openButton, "open", 60, Id::open },
             std::tuple { &playButton, "play", 88, Id::playStop },
             std::tuple { &pauseButton, "pause", 40, Id::pause },
             std::tuple { &settingsButton, "settings", 80, Id::audioSettings },
             std::tuple { &loopButton, "loop", 60, Id::loop },
             std::tuple { &naturaliseButton, "naturalise", 100, Id::naturalise },
             std::tuple { &freezeButton, "freeze", 60, Id::freeze },
             std::tuple { &resetButton, "reset", 60, Id::reset } })
    {
        button->setComponentID (id);
        keyed_tooltips::mark (*button, command);
        // The keys go to the window's commands; a button holding the focus would take RETURN.
        button->setWantsKeyboardFocus (false);
        button->onClick = [this, button = button] { clicked (*button); };
        // Every item is 24 pixels high with a 5-pixel margin; the widths above decide where the
        // row wraps.
        box.items.add (juce::FlexItem ((float) width, 24.0f, *button).withMargin (5.0f));
        addAndMakeVisible (button);
    }
    // "open", "settings" and "reset" stay momentary; the toggle buttons hold a state that
    // clicked() reads.
    for (auto* button : { &playButton, &pauseButton, &loopButton, &naturaliseButton, &freezeButton })
        button->setClickingTogglesState (true);

    playButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgreen);
    playButton.setColour (juce::TextButton::textColourOnId, juce::Colours::lightgrey);
    // Play shows dark green when stopped and dark red while toggled on.
    playButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkred);
    pauseButton.setColour (juce::TextButton::buttonOnColourId, darkgoldenrod);
    // Play and pause start disabled until something can play.
    setPlayable (false);

    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::wrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    setInterceptsMouseClicks (false, true);
}

TransportBar::~TransportBar()
{
    // The settings window is deleted with the bar, so no window opened from here outlives it.
    closeAudioSettings();
}

void TransportBar::resized()
{
    box.performLayout (getLocalBounds());
}

bool TransportBar::press (commands::Id command)
{
    using commands::Id;
    // The pairing is the same as in the constructor's table; a matched command is pressed as a
    // click would be, so it ends in clicked().
    for (auto [button, id] : { std::pair { &openButton, Id::open }, std::pair { &playButton, Id::playStop },
                               std::pair { &pauseButton, Id::pause }, std::pair { &settingsButton, Id::audioSettings },
                               std::pair { &loopButton, Id::loop }, std::pair { &naturaliseButton, Id::naturalise },
                               std::pair { &freezeButton, Id::freeze }, std::pair { &resetButton, Id::reset } })
        if (id == command)
        {
            buttons::press (*button);
            return true;
        }
    return false;
}

void TransportBar::clicked (juce::Button& button)
{
    // Toggle buttons have already flipped when this runs.
    auto& session = model.session();
    // The branches are chosen by address; transport, dialog and settings clicks do not call
    // onStateChanged, and only the session actions in the last branch do.
    if (&button == &openButton)
        showOpenDialog();
    else if (&button == &playButton)
        playPressed();
    else if (&button == &pauseButton)
        transport.setPaused (pauseButton.getToggleState());
    else if (&button == &freezeButton)
        transport.setFrozen (freezeButton.getToggleState());
    else if (&button == &settingsButton)
        showAudioSettings();
    else
    {
        if (&button == &loopButton)
            session.setLooping (loopButton.getToggleState());
        else if (&button == &naturaliseButton)
            session.setNaturalise (naturaliseButton.getToggleState());
        else if (&button == &resetButton)
            session.reset();
        if (onStateChanged)
            onStateChanged();
    }
}

void TransportBar::showOpenDialog()
{
    auto& files = model.files();
    const auto chosen = file_dialog::choose ({ "Please select the file you want to LOAD...",
                                               model.preferences().dialogFolder ("open"),
                                               audio_formats::openDialogPattern (files.formats()), false, {} });
    // An empty path means the dialog chose nothing, and nothing is opened.
    if (chosen.getFullPathName().isNotEmpty() && onFileChosen)
        onFileChosen (chosen);
}

void TransportBar::playPressed()
{
    const auto press = transport.playPressed (model.audio().outputRunning());
    if (press == Transport::Press::noOutput)
    {
        // The click has already turned the toggle on; it is set back so the button does not show
        // playing.
        playButton.setToggleState (false, juce::dontSendNotification);
        alerts::showProblem (*this, "No audio output",
                             "There is no working audio output, so nothing can play. Choose an output device "
                             "with the \"settings\" button, then press \"play\" again.");
        return;
    }
    // The transport released both.
    freezeButton.setToggleState (false, juce::dontSendNotification);
    pauseButton.setToggleState (false, juce::dontSendNotification);
    // Only a start calls onPlayStarted; a press that stops does not.
    if (press == Transport::Press::started && onPlayStarted)
        onPlayStarted();
}

void TransportBar::playFromNeedle()
{
    // Nothing happens while the player is active, even paused, or while play is disabled because
    // nothing is loaded.
    if (transport.isActive() || ! playButton.isEnabled())
        return;
    auto& player = model.audio().player();
    const auto from = model.session().state().needle;
    // The press goes through the play button as a click would, so the output check and the button
    // states are the same as for a real click.
    buttons::press (playButton);
    // The start is posted; a seek posted after it is made in the same block.
    if (transport.isActive() && from != player.regionStart.load())
        player.setStartOrPosition (from);
}

void TransportBar::transportChanged()
{
    // A stop releases freeze.
    freezeButton.setToggleState (model.audio().player().freezeEnabled.load(), juce::dontSendNotification);
    // The player's state now counts, not when the change was flagged.
    if (! transport.isPlaying())
    {
        // Paused counts as not playing here, so the play button shows "play" and both toggles are
        // released.
        playButton.setButtonText ("play");
        playButton.setToggleState (false, juce::dontSendNotification);
        pauseButton.setToggleState (false, juce::dontSendNotification);
        settingsButton.setEnabled (true);
    }
    else
    {
        // The device is not reconfigured while anything plays.
        closeAudioSettings();
        playButton.setButtonText ("stop");
        settingsButton.setEnabled (false);
    }
}

void TransportBar::showStopped()
{
    playButton.setButtonText ("play");
    playButton.setToggleState (false, juce::dontSendNotification);
    // The stop cleared the player's freeze; the button shows it.
    freezeButton.setToggleState (false, juce::dontSendNotification);
}

void TransportBar::setPlayable (bool playable)
{
    playButton.setEnabled (playable);
    pauseButton.setEnabled (playable);
}

void TransportBar::showState (const SessionState& state)
{
    loopButton.setToggleState (state.looping, juce::dontSendNotification);
    naturaliseButton.setToggleState (state.naturalise, juce::dontSendNotification);
}

void TransportBar::tick (int ticks)
{
    // Only every 15th tick changes the colour, and only while pause is pressed: ticks 15 and 45
    // give dark, ticks 30 and 60 give light.
    if (ticks % ticksPerBlink != 0 || ! pauseButton.getToggleState())
        return;
    const bool dark = (ticks / ticksPerBlink) % 2 != 0;
    pauseButton.setColour (juce::TextButton::buttonOnColourId, dark ? darkgoldenrod : goldenrod);
}

void TransportBar::showAudioSettings()
{
    // The window is refused while the player is active, so the device is not reconfigured during
    // playback.
    if (transport.isActive())
        return;
    // Any window already open is deleted first, so at most one exists.
    closeAudioSettings();

    auto* window = new DeviceWindow ("Audio settings", juce::Colour (0xffd3d3d3), juce::DocumentWindow::allButtons,
                                     model.audio().devices(), model.deviceStateFile());
    settingsWindow = window;
    // Without a primary display the window keeps its default bounds.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        window->setBounds (DeviceWindow::placementIn (display->userArea));
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
}

void TransportBar::closeAudioSettings()
{
    // When the window is already gone, the SafePointer gives null and the delete does nothing.
    delete settingsWindow.getComponent();
    settingsWindow = nullptr;
    // The device is not reconfigured while anything plays, whichever dialog closed the window.
    settingsButton.setEnabled (! transport.isActive());
}

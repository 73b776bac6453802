/*
 * Builds the main window's views, wires each one's callbacks so an action goes to the session or
 * model and is followed by showState, which pushes the session's state back into every view. A 20
 * ms timer pulls what other threads have finished (transport changes, loads, analysis, MIDI
 * messages), then moves the needle and times and now and then records the window's placement. Keys
 * reach keyCommand through the KeyRouter, made last in the constructor; perform offers each
 * command to the transport bar first, then runs it here. The key list call-out edits keys and MIDI
 * learning, and is refreshed only while its SafePointer is alive.
 */
#include "MainContentComponent.h"
#include "BarBeat.h"
#include "KeyedTooltips.h"
#include "Alerts.h"
#include "KeyList.h"

namespace
{
// How often the other threads' work is taken over.
constexpr int timerMilliseconds = 20;
// How many of those ticks apart the window's placement is compared with the one kept.
constexpr int ticksPerPlacementCheck = 25;

// Set on the look and feel, so they hold for every child without a colour of its own.
const std::pair<int, juce::uint32> lookAndFeelColours[] {
    { juce::TextButton::buttonColourId, 0xff2f4f4f },
    { juce::TextButton::buttonOnColourId, 0xff87cefa },
    { juce::TextButton::textColourOffId, 0xffd3d3d3 },
    { juce::TextButton::textColourOnId, 0xff000000 },
    { juce::Slider::thumbColourId, 0xff87cefa },
    { juce::Slider::trackColourId, 0xff202028 },
    { juce::Slider::backgroundColourId, 0xff202028 },
    { juce::Slider::rotarySliderOutlineColourId, 0xff000000 },
    { juce::Slider::textBoxOutlineColourId, 0xff555555 },
    { juce::ResizableWindow::backgroundColourId, 0xff555555 },
    { juce::TooltipWindow::backgroundColourId, 0xff008b8b },
    // Its text takes the colour that stands out from both: white on these.
    { juce::ProgressBar::backgroundColourId, 0xff1b2130 },
    { juce::ProgressBar::foregroundColourId, 0xff3a6ea5 },
    { juce::AlertWindow::backgroundColourId, 0xff1b2130 },
    { juce::AlertWindow::textColourId, 0xffd3d3d3 },
    { juce::AlertWindow::outlineColourId, 0xff2f4f4f },
};
} // namespace

MainContentComponent::MainContentComponent (AppModel& m)
    : model (m), session (m.session()), host (m.audio())
{
    toFront (true);
    setAlwaysOnTop (true);
    setSize (1200, 720);
    // Colours go onto the look and feel rather than onto each control, so the popup menu and the
    // save window, which are given the same look and feel, pick them up too.
    for (auto [id, colour] : lookAndFeelColours)
        lookAndFeel.setColour (id, juce::Colour (colour));

    waveform.setComponentID ("waveform");
    loopList.setComponentID ("loops");
    timeDisplay.setComponentID ("times");
    trainerPanel.setComponentID ("trainer");
    tuningPanel.setComponentID ("tuning");
    loadProgressBar.setComponentID ("load progress");
    cancelLoadButton.setComponentID ("cancel load");
    // Each of the three buttons gets its ID, a mark tying it to its command so that
    // keyed_tooltips::show in showKeys can name the command's key, and no keyboard focus.
    for (auto [button, id, command] : { std::tuple { &recentButton, "recent", commands::Id::openRecent },
                                        std::tuple { &snapButton, "snap", commands::Id::snapToZeroCrossing },
                                        std::tuple { &keysButton, "keys", commands::Id::keyList } })
    {
        button->setComponentID (id);
        keyed_tooltips::mark (*button, command);
        // The keys go to the window's commands; a button holding the focus would take RETURN.
        button->setWantsKeyboardFocus (false);
    }
    // These twelve are visible from the start; the progress bar and cancel button are added
    // hidden, and only showLoadProgress makes them visible.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &waveform, &loopList, &timeDisplay, &trainerPanel, &tuningPanel, &recentButton, &snapButton, &keysButton,
             &soundSliders, &configurationPanel, &transportBar, &outputPanel })
        addAndMakeVisible (child);
    addChildComponent (loadProgressBar);
    addChildComponent (cancelLoadButton);
    cancelLoadButton.setTooltip ("Stop loading and keep the sample already loaded");
    cancelLoadButton.setWantsKeyboardFocus (false);

    // Each view's action goes to the model; every view then shows the session's state.
    const auto changed = [this] { showState(); };
    // These four views change the session themselves and only ask for the refresh; the callbacks
    // below instead call the session from here and then refresh.
    soundSliders.onStateChanged = changed;
    configurationPanel.onStateChanged = changed;
    transportBar.onStateChanged = changed;
    regionMouse.onStateChanged = changed;
    // A file picked in the transport bar takes the same path as a drop or a recent entry: open,
    // which also shows the transport as stopped.
    transportBar.onFileChosen = [this] (const juce::File& file) { open (file); };
    outputPanel.beforeFileDialog = [this] { transportBar.closeAudioSettings(); };
    outputPanel.onPlaybackStopped = [this] { transportBar.showStopped(); };
    transportBar.onPlayStarted = [this] { outputPanel.playStarted(); };
    // Each loop list action is followed by showState, so the list is rebuilt from the session
    // rather than keeping its own edit.
    loopList.onSelect = [this] (int index) { session.selectLoop (index); showState(); };
    loopList.onRename = [this] (int index, const juce::String& name) { session.renameLoop (index, name); showState(); };
    loopList.onRemove = [this] (int index) { session.removeLoop (index); showState(); };
    // isEnd picks which edge of the region the typed seconds move.
    timeDisplay.onEdgeTyped = [this] (bool isEnd, double seconds) {
        session.setEdgeAtSeconds (isEnd ? RegionEdge::end : RegionEdge::start, seconds);
        showState();
    };
    tuningPanel.onFineTuneChanged = [this] (double cents) { session.setFineTune (cents); showState(); };
    tuningPanel.onTuneTo440 = [this] { session.tuneTo440(); showState(); };
    trainerPanel.onToggle = [this] (bool on) { setTrainerOn (on); };
    trainerPanel.onSettingsChanged = [this] (const TrainerPanel::Settings& settings) { trainerSettingsChanged (settings); };
    // Clicking toggles first, so onClick reads the new state and hands it to the session;
    // showState later sets it back with dontSendNotification, so the button always mirrors
    // state.snapEdges.
    snapButton.setClickingTogglesState (true);
    snapButton.onClick = [this] { session.setSnapEdges (snapButton.getToggleState()); showState(); };
    recentButton.onClick = [this] { showRecentMenu(); };
    keysButton.onClick = [this] { showKeyList(); };
    // The progress is refreshed at once after cancelling, rather than waiting for the next tick.
    cancelLoadButton.onClick = [this] { model.files().cancel(); showLoadProgress(); };

    // The tooltip window is parented to this component, and a tooltip appears after the mouse
    // rests 1000 ms.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 1000);
    setLookAndFeel (&lookAndFeel);
    // A window of its own: it does not inherit the look from this component.
    host.recorder().saveProgressWindow()->setLookAndFeel (&lookAndFeel);
    // First fill of every view, then the keys in the tooltips, then the layout, all before the
    // timer starts taking background work.
    showState();
    showKeys();
    resized();
    // From here timerCallback runs every 20 ms on the message thread.
    startTimer (timerMilliseconds);
    // Every control is in place: from here on the keys reach the commands.
    keyRouter = std::make_unique<KeyRouter> (*this, [this] (const juce::KeyPress& key) { return keyCommand (key); });
}

MainContentComponent::~MainContentComponent()
{
    // Teardown runs against the order of setup: the timer stops first so no tick touches views
    // being destroyed, the key router goes before the views it sends keys to, and both
    // look-and-feel pointers are cleared before the lookAndFeel member is destroyed.
    stopTimer();
    keyRouter = nullptr;
    tooltipWindow = nullptr;
    setLookAndFeel (nullptr);
    // The save job's window lives in the audio host, which outlasts the look and feel.
    host.recorder().saveProgressWindow()->setLookAndFeel (nullptr);
}

void MainContentComponent::resized()
{
    // The bounds are split from the bottom up: a fixed 260-pixel band for the sliders, transport
    // and outputs, the practice strip above it, and the rest for the waveform with the loop column
    // at its right.
    auto area = getLocalBounds();
    auto bottom = area.removeFromBottom (260);
    auto practice = area.removeFromBottom (practiceStripHeight);

    // The loops kept for the file stand beside the waveform they are drawn on, its tuning and key
    // under them.
    area.reduce (4, 4);
    // The column is loopColumnWidth less 4 because the right margin of 4 left by reduce already
    // counts toward it.
    auto loopColumn = area.removeFromRight (loopColumnWidth - 4);
    tuningPanel.setBounds (loopColumn.removeFromBottom (TuningPanel::minimumHeight));
    loopColumn.removeFromBottom (4);
    loopList.setBounds (loopColumn);
    area.removeFromRight (4);
    waveform.setBounds (area);

    // Under the waveform: the times, the region's switches and the trainer.
    practice.reduce (4, 2);
    trainerPanel.setBounds (practice.removeFromRight (TrainerPanel::minimumWidth));
    practice.removeFromRight (8);
    // Three 64-pixel switches, centred 28 pixels tall in their 192-pixel slot; each is inset 3
    // pixels on either side, leaving it 58 wide.
    auto switches = practice.removeFromRight (3 * 64).withSizeKeepingCentre (3 * 64, 28);
    for (auto* button : { &snapButton, &recentButton, &keysButton })
        button->setBounds (switches.removeFromLeft (64).reduced (3, 0));
    // The time display takes what remains left of the switches, centred vertically at its minimum
    // height.
    timeDisplay.setBounds (practice.withSizeKeepingCentre (practice.getWidth(), TimeDisplay::minimumHeight));

    // Of the 260-pixel band, 8 is trimmed at each end and three slider rows come off the top; the
    // transport and outputs share what is left.
    bottom.removeFromBottom (8);
    bottom.removeFromTop (8);
    soundSliders.setBounds (bottom.removeFromTop (3 * SoundSliders::rowHeight));

    auto rest = bottom;
    rest.removeFromLeft (4);
    // The outputs' column keeps room for "save output" however narrow the window.
    auto right = rest.removeFromRight (juce::jmax (outputColumnWidth, rest.getWidth() / 3));
    // The transport bar takes the bottom row of the left part, one switch row tall.
    transportBar.setBounds (rest.removeFromBottom (ConfigurationPanel::switchRowHeight));
    // The engine mode's switch stands level with the transport buttons, just left of A and B.
    configurationPanel.setBounds (right.removeFromLeft (ConfigurationPanel::width));
    right.removeFromRight (16);
    outputPanel.setBounds (right);

    // A long load shows its progress across the middle of the waveform.
    auto progressRow = waveform.getBounds().withSizeKeepingCentre (juce::jmin (420, waveform.getWidth()), 28);
    cancelLoadButton.setBounds (progressRow.removeFromRight (80));
    loadProgressBar.setBounds (progressRow.withTrimmedRight (8));
}

void MainContentComponent::paint (juce::Graphics& g)
{
    // The gradient starts 200 pixels above the bottom (at 0 on a shorter component) and runs 232
    // pixels down, past the bottom edge; above its start the fill keeps the first colour.
    const float y0 = (float) juce::jmax (0, getHeight() - 200);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c465a), 0.0f, y0,
                                             juce::Colour (0xff000010), 0.0f, y0 + 232.0f, false));
    g.fillAll();
}

void MainContentComponent::timerCallback()
{
    // Background results are taken first, so this tick's needle and times are drawn against any
    // load or analysis just finished.
    takeBackgroundWork();
    // While decoding runs, the player shares how far it has got, and the waveform shows the frames
    // decoded so far.
    if (const auto decoding = host.player().sharedFrontier())
        waveform.showDecodedUpTo (decoding->frames());
    // The session moves its needle to the play position before the waveform is given that needle.
    session.followPlayPosition();
    waveform.setPlayPosition (session.state().needle);
    showTimes();
    // The trainer's status is refreshed on every tick only while it runs; otherwise showState
    // keeps it up to date.
    if (session.runningTrainer())
        showTrainer();
    session.rememberIfSettled (juce::Time::getMillisecondCounter());
    // With 25 ticks of 20 ms the placement is reported about every 500 ms; the first callback
    // reports too, since timerTicks is only incremented afterwards.
    if (timerTicks % ticksPerPlacementCheck == 0)
        if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
            model.preferences().windowPlaced (window->getWindowStateAsString());
    // The transport bar gets the count after the increment, so it sees 1 on the first callback.
    transportBar.tick (++timerTicks);
}

void MainContentComponent::takeBackgroundWork()
{
    auto& transport = host.transport();
    host.player().releaseRetired();
    if (transport.takeChange())
    {
        outputPanel.transportChanged();
        transportBar.transportChanged();
    }
    // When a reload at the device's new rate is started, the transport bar is shown as stopped.
    if (model.files().reloadAtNewDeviceRate())
        transportBar.showStopped();
    if (const auto closed = host.takeLossyClose())
        outputPanel.reportMissingAudio (*closed);
    // A finished load goes through opened whether it succeeded or not.
    if (auto finished = model.files().takeFinished())
        opened (*finished);
    // New analysis changes the tuning, key, tempo and beat marks, so both the state and the beats
    // are redrawn.
    if (model.files().takeAnalysis())
    {
        showState();
        showBeats();
    }
    // Every waiting MIDI message is handled within this tick, not one per tick.
    while (const auto message = host.midiInbox().take())
    {
        // Learning is read before midiAction, so a message that yields no action but ends learning
        // refreshes the key list's MIDI column with the new mapping.
        const bool learning = model.midi().isLearning();
        if (const auto action = model.midiAction (*message))
            runMidi (*action);
        else if (learning && ! model.midi().isLearning())
            showMidiNotes();
    }
    // Progress and notices come last, after any load finished in this tick.
    showLoadProgress();
    showNotices();
}

void MainContentComponent::showNotices()
{
    // One message at a time: they wait while another is open.
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    // Notices are taken only when nothing modal is open, so both sources keep them until then;
    // they are shown together in one alert, separated by blank lines.
    auto notices = model.preferences().takeNotices();
    notices.addArray (session.takeNotices());
    if (! notices.isEmpty())
        alerts::showProblem (*this, "Your settings", notices.joinIntoString ("\n\n"));
}

void MainContentComponent::runMidi (const MidiMapping::Action& action)
{
    using Kind = MidiMapping::Target::Kind;
    switch (action.target.kind)
    {
        // A command carries the MIDI value as its amount and returns at once, since perform
        // refreshes the views itself; the other three set a value and fall through to showState.
        case Kind::command: perform ({ action.target.command, action.value }); return;
        case Kind::speed: session.setSpeedPercent (action.value); break;
        case Kind::pitch: session.setPitch (action.value); break;
        case Kind::mix: session.setMix (action.value); break;
    }
    showState();
}

// ---- files

// A drop takes what the dialog offers: every format a reader is registered for.
bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first dragged file decides; any others are ignored.
    return model.files().canOpen (juce::File (files[0]));
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // The check repeats on drop, so only an openable first file is opened.
    if (isInterestedInFileDrag (files))
        open (juce::File (files[0]));
}

void MainContentComponent::open (const juce::File& file)
{
    // The load runs away from this call; its result arrives through takeFinished on a later tick
    // and goes to opened.
    model.files().open (file);
    transportBar.showStopped();
}

void MainContentComponent::opened (FileOpener::Opened& finished)
{
    // A failed load leaves the views as they were; a problem title is shown either way, with or
    // without a load.
    if (finished.loaded)
    {
        transportBar.setPlayable (true);
        outputPanel.setWritable (true);
        // The peaks are moved into the waveform, leaving finished.peaks moved-from.
        waveform.setPeaks (std::move (finished.peaks), finished.file.getFileName());
        // Beat marks follow whatever analysis the session holds now, and are redrawn again when
        // takeAnalysis reports new analysis.
        showBeats();
        if (onFileShown)
            onFileShown (finished.file);
        showState();
    }
    if (finished.problemTitle.isNotEmpty())
        alerts::showProblem (*this, finished.problemTitle, finished.problemText);
}

void MainContentComponent::showLoadProgress()
{
    // Only a load the user would notice shows its progress.
    auto& files = model.files();
    const bool show = files.loadIsNoticeable (juce::Time::getMillisecondCounter());
    // JUCE's progress bar reads this member as a fraction from 0 to 1; at 0.374 the text reads
    // 37%.
    loadProgress = files.progress();
    if (show)
        loadProgressBar.setTextToDisplay ("Loading " + files.fileBeingLoaded().getFileName().quoted() + "  "
                                          + juce::String (juce::roundToInt (loadProgress * 100.0)) + "%");
    // The bar and the cancel button are always shown and hidden together.
    loadProgressBar.setVisible (show);
    cancelLoadButton.setVisible (show);
}

void MainContentComponent::openRecent (int number)
{
    const auto recent = model.preferences().recentFiles();
    // number counts from 1; anything outside 1 to the list's size, including 0, does nothing.
    if (number >= 1 && number <= recent.size())
        open (recent[number - 1]);
}

void MainContentComponent::showRecentMenu()
{
    const auto recent = model.preferences().recentFiles();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    // An empty list shows one disabled item, so the menu still opens.
    if (recent.isEmpty())
        menu.addItem (1, "no recent files", false);
    // Item IDs are list positions plus one because a PopupMenu result of 0 means dismissed; only
    // the first nine are labelled CTRL+1 to CTRL+9.
    for (int i = 0; i < recent.size(); ++i)
        menu.addItem (i + 1, recent[i].getFileName() + "   (" + recent[i].getParentDirectory().getFullPathName() + ")"
                                 + (i < 9 ? "   CTRL+" + juce::String (i + 1) : juce::String()));

    // The menu is asynchronous, so the callback holds a SafePointer and its own copy of the list:
    // nothing opens if this component is gone or the menu was dismissed, and the chosen number
    // picks the file that was shown even if the recent list changes meanwhile.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (recentButton),
                        [target = juce::Component::SafePointer<MainContentComponent> (this), recent] (int chosen) {
                            if (target != nullptr && chosen >= 1 && chosen <= recent.size())
                                target->open (recent[chosen - 1]);
                        });
}

// ---- what the views show

void MainContentComponent::showState()
{
    // The state is read once by reference and pushed into each view; the snap button is set
    // without notification so no onClick fires back into the session.
    const auto& state = session.state();
    soundSliders.showState();
    configurationPanel.showState (state);
    transportBar.showState (state);
    snapButton.setToggleState (state.snapEdges, juce::dontSendNotification);

    tuningPanel.setFineTune (state.sound.fineTuneCents);
    // The fine tune corrects the recording's tuning; only the semitones move the key.
    tuningPanel.setMeasured (state.analysis ? state.analysis->tuningCents : std::nullopt, state.analysis.has_value());
    tuningPanel.setKeyText (state.analysis ? state.analysis->keyLine (state.selectedConfiguration().pitch) : juce::String());
    // Null unless analysis found a rhythm; the tempo text also needs a tempo in it, and shows it
    // as played at the current speed.
    const auto* rhythm = state.analysis && state.analysis->rhythm ? &*state.analysis->rhythm : nullptr;
    tuningPanel.setTempoText (rhythm != nullptr && rhythm->tempoBpm ? bar_beat::tempoAsPlayed (*rhythm->tempoBpm, state.sound.speedPercent)
                                                                    : juce::String());

    const auto& trainer = state.trainer;
    // The trainer settings go back to the panel on each refresh, so values the session refused are
    // replaced by the kept ones.
    trainerPanel.setSettings ({ trainer.startPercent, trainer.stepPercent, trainer.everyRepeats, trainer.targetPercent });
    showTrainer();
    showRegion();
}

// The beats and bars found in the sample, once measured; none until then.
void MainContentComponent::showBeats()
{
    const auto& analysis = session.state().analysis;
    // Beats come in seconds and the waveform takes frames at the player's rate: a beat at 1.5 s at
    // 44100 Hz becomes frame 66150.
    const double rate = host.player().sampleRate();
    const auto inFrames = [rate] (const std::vector<double>& seconds) {
        std::vector<juce::int64> frames;
        frames.reserve (seconds.size());
        for (const double at : seconds)
            frames.push_back ((juce::int64) std::llround (at * rate));
        return frames;
    };
    if (analysis && analysis->rhythm)
        waveform.setBeats (inFrames (analysis->rhythm->beats), inFrames (analysis->rhythm->downbeats));
    else
        waveform.setBeats ({}, {});
}

void MainContentComponent::showRegion()
{
    const auto& state = session.state();
    const auto region = session.region();
    waveform.setStartMarker (region.start);
    waveform.setEndMarker (region.end);
    waveform.setPlayPosition (state.needle);

    // The loop list is given the vector before it is moved into the waveform; swapping the two
    // calls would hand the list a moved-from vector.
    std::vector<NamedLoop> named;
    for (const auto& loop : state.loops.loops())
        named.push_back ({ loop.name, loop.start, loop.end });
    loopList.setLoops (named, state.loops.activeIndex(), host.player().sampleRate());
    waveform.setLoops (std::move (named), state.loops.activeIndex());
    waveform.repaint();
    showTimes();
}

void MainContentComponent::showTimes()
{
    const auto region = session.region();
    const auto& player = host.player();
    const auto& analysis = session.state().analysis;
    std::optional<bar_beat::Position> inBars;
    // A bar and beat position needs a rhythm and a positive rate, since the needle in frames is
    // divided by the rate: needle 88200 at 44100 Hz is 2 s in.
    if (analysis && analysis->rhythm && player.sampleRate() > 0.0)
        inBars = bar_beat::at (*analysis->rhythm, analysis->beatsPerBar, (double) session.state().needle / player.sampleRate());
    // Without a rhythm the bar text is empty.
    timeDisplay.setTimes (session.state().needle, region.start, region.end, player.sample().getNumSamples(), player.sampleRate(),
                          inBars ? bar_beat::text (*inBars) : juce::String());
}

// While the trainer runs the speed row shows the speed it plays, and a hand on the speed ends it.
void MainContentComponent::showTrainer()
{
    const auto& trainer = session.runningTrainer();
    trainerPanel.setOn (trainer.has_value());
    soundSliders.showState();
    if (! trainer)
    {
        trainerPanel.setStatus ("off");
        return;
    }
    // repeat counts from 0 and is shown from 1: repeat 2 of total 5 reads "repeat 3 of 5"; from
    // repeatCount on it reads "at the target", the speed with one decimal either way.
    const int repeat = session.trainerRepeat();
    const double percent = trainer->speedForRepeat (repeat);
    const int total = trainer->repeatCount();
    trainerPanel.setStatus (repeat < total ? "repeat " + juce::String (repeat + 1) + " of " + juce::String (total) + "  -  "
                                                 + juce::String (percent, 1) + " %"
                                           : "at the target  -  " + juce::String (percent, 1) + " %");
}

void MainContentComponent::setTrainerOn (bool on)
{
    // The problem is shown after showState, so the panel already reflects what the session
    // accepted when the message appears.
    const auto problem = session.setTrainerOn (on);
    showState();
    if (problem.isNotEmpty())
        trainerPanel.showProblem (problem);
}

void MainContentComponent::trainerSettingsChanged (const TrainerPanel::Settings& typed)
{
    // Starts from the kept settings so fields the panel does not edit keep their values; only the
    // four typed fields are replaced.
    auto settings = session.state().trainer;
    settings.startPercent = typed.startPercent;
    settings.stepPercent = typed.stepPercent;
    settings.everyRepeats = typed.everyRepeats;
    settings.targetPercent = typed.targetPercent;
    const auto problem = session.setTrainerSettings (settings);
    // Refused settings give way to the ones kept.
    showState();
    if (problem.isNotEmpty())
        trainerPanel.showProblem (problem);
}

// ---- the keys

bool MainContentComponent::keyCommand (const juce::KeyPress& key)
{
    // A focused text editor keeps every key, so typing a name or a time never runs a command.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;
    // A key without a binding returns false, leaving it unhandled.
    const auto invocation = model.keys().invocationFor (key);
    if (! invocation)
        return false;
    perform (*invocation);
    return true;
}

void MainContentComponent::perform (commands::Invocation invocation)
{
    using commands::Id;
    // The transport bar gets first claim on every command; when it takes one, perform returns
    // without showState.
    if (transportBar.press (invocation.id))
        return;
    switch (invocation.id)
    {
        case Id::startAtPosition: session.setEdgeHere (RegionEdge::start); break;
        case Id::endAtPosition: session.setEdgeHere (RegionEdge::end); break;
        case Id::nudgeStart: session.nudge (RegionEdge::start, invocation.amount); break;
        case Id::nudgeEnd: session.nudge (RegionEdge::end, invocation.amount); break;
        case Id::halve: session.halve(); break;
        case Id::doubleLength: session.doubleLength(); break;
        case Id::shiftRegion: session.shift ((int) invocation.amount); break;
        case Id::streamOutput: outputPanel.pressStream(); break;
        case Id::saveOutput: outputPanel.pressSave(); break;
        case Id::snapToZeroCrossing: session.setSnapEdges (! session.state().snapEdges); break;
        case Id::keepLoop: session.keepLoop(); break;
        // Removes whichever loop is active.
        case Id::removeLoop: session.removeLoop (session.state().loops.activeIndex()); break;
        // Loop numbers from the keys count from 1; playLoop counts from 0.
        case Id::selectLoop: playLoop ((int) invocation.amount - 1); break;
        case Id::undoLoops: session.undoLoops(); break;
        case Id::redoLoops: session.redoLoops(); break;
        case Id::stepLoop: session.stepLoop ((int) invocation.amount); break;
        case Id::zoomIn: waveform.zoomIn(); break;
        case Id::zoomOut: waveform.zoomOut(); break;
        case Id::zoomAll: waveform.showAll(); break;
        case Id::stepSpeed: session.stepSpeed (invocation.amount); break;
        case Id::stepPitch: session.stepPitch (invocation.amount); break;
        // Toggles from what the session runs now, not from the panel's button.
        case Id::trainer: setTrainerOn (! session.runningTrainer().has_value()); break;
        case Id::backToStart: session.backToStart(); break;
        case Id::playFromNeedle: transportBar.playFromNeedle(); break;
        case Id::openRecent: openRecent ((int) invocation.amount); break;
        case Id::keyList: showKeyList(); break;
        default: break;
    }
    // Every command the transport bar did not take, unknown ones included, ends with a full
    // refresh.
    showState();
}

// A loop's number plays it from its start, shown whole.
void MainContentComponent::playLoop (int index)
{
    session.selectLoop (index);
    const auto* loop = session.state().loops.activeLoop();
    // If selecting left no loop or another one active, say index 7 with five loops, nothing is
    // zoomed or played.
    if (loop == nullptr || session.state().loops.activeIndex() != index)
        return;
    waveform.showSpan (loop->start, loop->end);
    // Only a transport that is not active is sent playStop, so an active one is left as it is.
    if (! host.transport().isActive())
        transportBar.press (commands::Id::playStop);
}

std::vector<MidiMapping::Target> MainContentComponent::keyListTargets()
{
    using Kind = MidiMapping::Target::Kind;
    std::vector<MidiMapping::Target> targets;
    // One target per command row in table order, with its first binding's amount, then speed,
    // pitch and mix; keyListRows appends the same three after the key rows, so a row index picks
    // the matching target as long as the key rows follow the table one for one.
    for (const auto& row : commands::table())
        targets.push_back ({ Kind::command, row.id, row.bindings.front().amount });
    for (const auto kind : { Kind::speed, Kind::pitch, Kind::mix })
        targets.push_back ({ kind });
    return targets;
}

KeyList::Rows MainContentComponent::keyListRows() const
{
    auto rows = model.keys().rows();
    for (const auto* name : { "speed, from a knob or fader", "pitch of the configuration selected, from a knob",
                              "mix A to B, from a knob" })
        rows.emplace_back ("MIDI", name);
    return rows;
}

// The keys in use, with what MIDI drives beside each: a click on a key waits for the user's own,
// a click beside it learns the next MIDI control moved for it.
void MainContentComponent::showKeyList()
{
    // Once launched, the call-out box owns the list; keyList is a SafePointer that turns null when
    // the box deletes it, which showKeys and showMidiNotes test.
    auto list = std::make_unique<KeyList> (keyListRows());
    // A key click on a row that cannot be given a key goes to MIDI learning instead, as a click
    // beside it would.
    list->onKeyClicked = [this] (int row) {
        if (KeyTable::canChoose ((size_t) row))
            keyList->waitForKey (row);
        else
            keyList->onNoteClicked (row);
    };
    list->onKeyChosen = [this] (int row, const juce::KeyPress& key) {
        model.chooseKey ((size_t) row, key);
        showKeys();
    };
    list->onNoteClicked = [this] (int row) {
        // A row past the targets learns nothing.
        const auto targets = keyListTargets();
        if (row >= (int) targets.size())
            return;
        model.learnMidi (targets[(size_t) row]);
        showMidiNotes();
    };
    list->onDefaultKeys = [this] {
        model.restoreDefaultKeys();
        showKeys();
    };
    list->onDefaultMidi = [this] {
        model.restoreDefaultMidi();
        showMidiNotes();
    };
    // keyList is set before showMidiNotes, which needs it to fill the MIDI column.
    keyList = list.get();
    showMidiNotes();
    list->setSize (list->idealWidth(), list->idealHeight());
    // With no parent component the box appears on the desktop, pointing at the keys button.
    juce::CallOutBox::launchAsynchronously (std::move (list), keysButton.getScreenBounds(), nullptr);
}

void MainContentComponent::showKeys()
{
    keyed_tooltips::show (*this, model.keys());
    trainerPanel.setToggleTooltip (model.keys().tooltip (commands::Id::trainer));
    // The rows are rebuilt only while the key list is open.
    if (keyList != nullptr)
        keyList->setRows (keyListRows());
}

void MainContentComponent::showMidiNotes()
{
    if (keyList == nullptr)
        return;
    // Notes line up with keyListTargets by index; the row being learnt shows the prompt instead,
    // which is also passed on its own.
    const auto targets = keyListTargets();
    std::vector<juce::String> notes;
    for (const auto& target : targets)
        notes.push_back (model.midi().describe (target));
    const juce::String learning ("move a MIDI control...");
    if (model.midi().isLearning())
        for (size_t row = 0; row < notes.size(); ++row)
            if (model.midi().learnt() == targets[row])
                notes[row] = learning;
    keyList->setNotes (std::move (notes), learning);
}

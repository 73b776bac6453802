#include "MainContentComponent.h"
#include "AudioFormats.h"
#include "DeviceWindow.h"

namespace
{
const juce::Colour darkgoldenrod { 0xffb8860b };
const juce::Colour goldenrod { 0xffdaa520 };
const juce::Colour labelBlue { 0xff64c8e0 };

// How often the other threads' work is taken over, and how many of those ticks a blink lasts.
constexpr int timerMilliseconds = 20;
constexpr int ticksPerBlink = 15;
// How often the window's placement is compared with the one kept.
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
    { juce::ProgressBar::foregroundColourId, 0xffffffff },
    { juce::AlertWindow::backgroundColourId, 0xff00008b },
};

void setUpSemitoneSlider (juce::Slider& slider, juce::Slider::Listener& listener)
{
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
    slider.setSliderSnapsToMousePosition (true);
    slider.addListener (&listener);
    slider.setRange (-24.0, 24.0, 0.0);
    slider.setValue (0.0, juce::sendNotificationAsync);
    // 0 semitones; on the speed control, 100 %.
    slider.setDoubleClickReturnValue (true, 0.0);
}
} // namespace

juce::File MainContentComponent::defaultStorageFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Fennick")
        .getChildFile ("Varnel");
}

MainContentComponent::MainContentComponent (const juce::File& folder)
    : storageFolder (folder)
{
    toFront (true);
    setAlwaysOnTop (true);
    setSize (1200, 720);

    for (auto [id, colour] : lookAndFeelColours)
        lookAndFeel.setColour (id, juce::Colour (colour));

    for (auto* button : { &loopButton, &naturaliseButton, &freezeButton, &fineButton })
        button->setClickingTogglesState (true);
    // As last chosen; nothing is loaded yet that it would rebuild.
    session.setEngineMode (preferences.engineMode());

    for (auto [label, text] : { std::pair { &pitchLabel, "pitch" }, std::pair { &formantLabel, "formant" },
                                std::pair { &speedLabel, "speed" } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, labelBlue);
        label->setJustificationType (juce::Justification::centredRight);
    }

    // Nothing to play or write until a file is loaded.
    for (auto* button : { &playButton, &pauseButton, &saveButton, &streamButton })
        button->setEnabled (false);

    mixSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    mixSlider.setRange (0.0, 1.0, 0.0);
    mixSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 16);
    mixSlider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::cyan);
    mixSlider.setSliderSnapsToMousePosition (false);
    mixSlider.setDoubleClickReturnValue (true, 0.0);

    playButton.setClickingTogglesState (true);
    playButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgreen);
    playButton.setColour (juce::TextButton::textColourOnId, juce::Colours::lightgrey);
    playButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkred);
    pauseButton.setClickingTogglesState (true);
    pauseButton.setColour (juce::TextButton::buttonOnColourId, darkgoldenrod);

    for (auto* button : listenedButtons())
        button->addListener (this);
    mixSlider.addListener (this);

    setUpSemitoneSlider (pitchSlider, *this);
    setUpSemitoneSlider (formantSlider, *this);
    speedSlider.setTextValueSuffix ("%");
    setUpSemitoneSlider (speedSlider, *this);
    speedSlider.setColour (juce::Slider::thumbColourId, juce::Colours::lightsteelblue);

    for (auto* button : { &aButton, &bButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (11);
    }

    pitchSlider.labelSet = 1;
    formantSlider.labelSet = 1;
    speedSlider.labelSet = 0;

    for (auto [button, width] : { std::pair { &openButton, 60 }, std::pair { &playButton, 88 },
                                  std::pair { &pauseButton, 40 }, std::pair { &settingsButton, 80 },
                                  std::pair { &loopButton, 60 }, std::pair { &naturaliseButton, 100 },
                                  std::pair { &freezeButton, 60 }, std::pair { &resetButton, 60 } })
        button->setSize (width, 24);

    for (auto* button : { &openButton, &playButton, &pauseButton, &settingsButton, &loopButton,
                          &naturaliseButton, &freezeButton, &resetButton })
        addTransportButton (*button);

    for (juce::Component* child : std::initializer_list<juce::Component*> { &speedLabel, &formantLabel, &pitchLabel,
                                                                           &pitchSlider, &formantSlider, &speedSlider,
                                                                           &naturaliseButton, &saveButton, &streamButton,
                                                                           &fineButton, &waveform })
        addAndMakeVisible (child);
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 1000);
    addAndMakeVisible (mixSlider);
    addAndMakeVisible (aButton);
    addAndMakeVisible (bButton);

    buttonBox.flexDirection = juce::FlexBox::Direction::row;
    buttonBox.flexWrap = juce::FlexBox::Wrap::wrap;
    buttonBox.alignContent = juce::FlexBox::AlignContent::stretch;
    buttonBox.alignItems = juce::FlexBox::AlignItems::stretch;
    buttonBox.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    using commands::Id;
    for (auto [client, id] : { std::pair<juce::SettableTooltipClient*, Id> { &openButton, Id::open },
                               { &playButton, Id::playStop },
                               { &pauseButton, Id::pause },
                               { &settingsButton, Id::audioSettings },
                               { &loopButton, Id::loop },
                               { &naturaliseButton, Id::naturalise },
                               { &freezeButton, Id::freeze },
                               { &resetButton, Id::reset },
                               { &streamButton, Id::streamOutput },
                               { &saveButton, Id::saveOutput },
                               { &recentButton, Id::openRecent },
                               { &snapButton, Id::snapToZeroCrossing },
                               { &keysButton, Id::keyList },
                               { &pitchSlider, Id::stepPitch },
                               { &speedSlider, Id::stepSpeed } })
        client->setTooltip (commands::tooltip (id));
    for (auto [client, tip] : {
             std::pair<juce::SettableTooltipClient*, const char*> { &aButton, "Select 'A' configuration" },
             { &bButton, "Select 'B' configuration" },
             { &fineButton, "Fine engine mode for A and B: coherent partials, sharp attacks and true formants, at a higher cost" },
             { &mixSlider, "Mix A to B amount" },
             { &formantSlider, "Formant shift in semi-tones. Use SHIFT to remove snapping" } })
        client->setTooltip (tip);

    audio_formats::registerAll (formatManager);

    addChildComponent (loadProgressBar);
    addChildComponent (cancelLoadButton);
    cancelLoadButton.addListener (this);
    cancelLoadButton.setTooltip ("Stop loading and keep the sample already loaded");

    setUpPracticeControls();
    showState();
    startTimer (timerMilliseconds);

    setLookAndFeel (&lookAndFeel);
    // A window of its own: it does not inherit the look from this component.
    output.saveProgressWindow()->setLookAndFeel (&lookAndFeel);
    resized();
    // Every control is in place: from here on the keys reach the commands.
    listenToKeys();
}

MainContentComponent::~MainContentComponent()
{
    session.rememberIfSettled (0, true);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    for (auto* source : { keySource.getComponent(), focusedControl.getComponent() })
        if (source != nullptr)
            source->removeKeyListener (keyForwarder.get());
    forwardKeysOf (*this, false);
    setLookAndFeel (nullptr);
    // The save job's window lives in the audio host, which outlasts the look and feel.
    output.saveProgressWindow()->setLookAndFeel (nullptr);

    for (auto* button : listenedButtons())
        button->removeListener (this);
    cancelLoadButton.removeListener (this);
    for (auto* slider : listenedSliders())
        slider->removeListener (this);

    tooltipWindow = nullptr;
    closeAuxWindows();
    stopTimer();

    preferences.write();
}

std::array<juce::Button*, 16> MainContentComponent::listenedButtons()
{
    return { &openButton, &playButton, &settingsButton, &loopButton, &naturaliseButton, &streamButton,
             &saveButton, &pauseButton, &freezeButton, &resetButton, &aButton, &bButton, &fineButton,
             &recentButton, &snapButton, &keysButton };
}

void MainContentComponent::setUpPracticeControls()
{
    for (juce::Component* child : std::initializer_list<juce::Component*> { &loopList, &timeDisplay, &trainerPanel,
                                                                           &tuningPanel, &recentButton, &snapButton,
                                                                           &keysButton })
        addAndMakeVisible (child);
    snapButton.setClickingTogglesState (true);

    // Each panel's action goes to the session; every view then shows its state.
    loopList.onSelect = [this] (int index) { session.selectLoop (index); showState(); };
    loopList.onRename = [this] (int index, const juce::String& name) { session.renameLoop (index, name); showState(); };
    loopList.onRemove = [this] (int index) { session.removeLoop (index); showState(); };
    timeDisplay.onEdgeTyped = [this] (bool isEnd, double seconds) {
        session.setEdgeAtSeconds (isEnd ? RegionEdge::end : RegionEdge::start, seconds);
        showState();
    };
    trainerPanel.onToggle = [this] (bool on) { setTrainerOn (on); };
    tuningPanel.onFineTuneChanged = [this] (double cents) { session.setFineTune (cents); showState(); };
    tuningPanel.onTuneTo440 = [this] { session.tuneTo440(); showState(); };
    trainerPanel.onSettingsChanged = [this] (const TrainerPanel::Settings& settings) { trainerSettingsChanged (settings); };
    trainerPanel.setToggleTooltip (commands::tooltip (commands::Id::trainer));

    // The keys go to the window's commands (see KeyCommands.cpp); a button holding the focus would
    // take RETURN for itself.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setWantsKeyboardFocus (false);
}

void MainContentComponent::openLastFile()
{
    const auto recent = preferences.recentFiles();
    if (recent.isEmpty())
        return;
    // Quietly: a file that no longer loads is simply not there.
    currentFile = recent[0];
    loadFile (currentFile);
}

std::array<juce::Slider*, 4> MainContentComponent::listenedSliders()
{
    return { &mixSlider, &pitchSlider, &formantSlider, &speedSlider };
}

void MainContentComponent::addTransportButton (juce::Button& button)
{
    buttonBox.items.add (juce::FlexItem ((float) button.getWidth(), (float) button.getHeight(), button).withMargin (5.0f));
    addAndMakeVisible (button);
}

void MainContentComponent::closeAuxWindows()
{
    for (auto& window : auxWindows)
        delete window.getComponent();

    auxWindows.clear();
    // The device is not reconfigured while anything plays, whichever dialog closed the windows.
    settingsButton.setEnabled (! transport.isActive());
}

void MainContentComponent::showAudioSettings()
{
    if (transport.isActive())
        return;

    closeAuxWindows();

    auto* window = new DeviceWindow ("Audio settings", juce::Colour (0xffd3d3d3), juce::DocumentWindow::allButtons,
                                     host.devices(), storageFolder.getChildFile ("VarnelSettings.xml"));
    auxWindows.add (window);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        window->setBounds (DeviceWindow::placementIn (display->userArea));

    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
}

void MainContentComponent::showProblem (const juce::String& title, const juce::String& text)
{
    showMessage (juce::MessageBoxIconType::WarningIcon, title, text);
}

void MainContentComponent::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    // Deleted by the modal manager when dismissed.
    auto* alert = new juce::AlertWindow (title, text, icon, this);
    // A window of its own: it does not inherit the look from this component.
    alert->setLookAndFeel (&lookAndFeel);
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->enterModalState (true, nullptr, true);
}

void MainContentComponent::buttonClicked (juce::Button* button)
{
    // Toggle buttons have already flipped when this runs.
    if (button == &openButton)
        showOpenDialog();
    else if (button == &playButton)
        playClicked();
    else if (button == &pauseButton)
        transport.setPaused (pauseButton.getToggleState());
    else if (button == &freezeButton)
        transport.setFrozen (freezeButton.getToggleState());
    else if (button == &loopButton)
    {
        session.setLooping (loopButton.getToggleState());
        showState();
    }
    else if (button == &recentButton)
        showRecentMenu();
    else if (button == &snapButton)
    {
        session.setSnapEdges (snapButton.getToggleState());
        showState();
    }
    else if (button == &keysButton)
        showKeyList();
    else if (button == &naturaliseButton)
        naturaliseClicked();
    else if (button == &resetButton)
        resetClicked();
    else if (button == &aButton || button == &bButton)
        configSelected (*button);
    else if (button == &fineButton)
        engineModeClicked();
    else if (button == &settingsButton)
        showAudioSettings();
    else if (button == &streamButton)
        streamClicked();
    else if (button == &saveButton)
        saveClicked();
    else if (button == &cancelLoadButton)
        cancelLoad();
}

void MainContentComponent::timerCallback()
{
    takeBackgroundWork();
    followPlayPosition();
    if (session.runningTrainer())
        showTrainer();
    session.rememberIfSettled (juce::Time::getMillisecondCounter());
    if (timerTicks % ticksPerPlacementCheck == 0)
        if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
            preferences.windowPlaced (window->getWindowStateAsString());

    // The pressed pause button blinks.
    if (++timerTicks % ticksPerBlink != 0 || ! pauseButton.getToggleState())
        return;
    const bool dark = (timerTicks / ticksPerBlink) % 2 != 0;
    pauseButton.setColour (juce::TextButton::buttonOnColourId, dark ? darkgoldenrod : goldenrod);
}

void MainContentComponent::takeBackgroundWork()
{
    player.releaseRetired();
    if (transport.takeChange())
        transportChanged();

    // The sample is kept at the device's rate: a device started at another rate than the one
    // the sample was loaded (or is loading) at needs it loaded again.
    if (host.takeDeviceStart() && currentFile.existsAsFile()
        && (loader.isLoading() ? loadRate : player.sampleRate()) != host.deviceRate())
        loadFile (currentFile);
    if (const auto closed = host.takeLossyClose())
        reportMissingAudio (*closed);

    if (auto engines = rebuilder.takeFinished())
        enginesRebuilt (std::move (engines));

    if (auto loaded = loader.takeFinished())
        loadFinished (*loaded);
    showLoadProgress();
}

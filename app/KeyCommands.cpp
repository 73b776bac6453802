#include "MainContentComponent.h"
#include "KeyList.h"
#include "SpeedLaw.h"

// The keys reach the window's commands through a listener on the top-level component, which the
// framework asks before the component under focus gets the key: a slider or a list that holds
// the focus cannot swallow the arrows. Only a field being typed into keeps its keys.

namespace
{
class KeyForwarder final : public juce::KeyListener
{
public:
    explicit KeyForwarder (MainContentComponent& target) : owner (target) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return owner.keyCommand (key); }

private:
    MainContentComponent& owner;
};
} // namespace

void MainContentComponent::parentHierarchyChanged()
{
    if (keyForwarder == nullptr)
        keyForwarder = std::make_unique<KeyForwarder> (*this);

    auto* top = getTopLevelComponent();
    if (top == keySource.getComponent())
        return;
    if (auto* old = keySource.getComponent())
        old->removeKeyListener (keyForwarder.get());
    keySource = top;
    top->addKeyListener (keyForwarder.get());
}

bool MainContentComponent::keyCommand (const juce::KeyPress& key)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto binding = shortcuts::bindingFor (key);
    if (! binding)
        return false;
    perform (*binding);
    return true;
}

void MainContentComponent::perform (shortcuts::Binding binding)
{
    using shortcuts::Command;
    switch (binding.command)
    {
        case Command::startAtPosition:
        case Command::endAtPosition:
        case Command::nudgeStart:
        case Command::nudgeEnd:
        case Command::halve:
        case Command::doubleLength:
        case Command::shiftRegion:
            editRegion (binding);
            break;
        case Command::snapToZeroCrossing: setSnapEdges (! snapEdges); break;
        case Command::keepLoop: keepLoop(); break;
        case Command::removeLoop: removeLoop (loops.activeIndex()); break;
        case Command::selectLoop: selectLoop ((int) binding.amount - 1); break;
        case Command::stepLoop: stepLoop ((int) binding.amount); break;
        case Command::zoomIn: waveform.zoomIn(); break;
        case Command::zoomOut: waveform.zoomOut(); break;
        case Command::zoomAll: waveform.showAll(); break;
        case Command::stepSpeed: stepSpeed (binding.amount); break;
        case Command::stepPitch: stepPitch (binding.amount); break;
        case Command::trainer: setTrainerOn (runningTrainer == std::nullopt); break;
        case Command::backToStart: backToStart(); break;
        case Command::playFromNeedle: playFromNeedle(); break;
        case Command::openRecent: openRecent ((int) binding.amount); break;
        case Command::saveOutput:
            if (saveButton.isEnabled())
                saveClicked();
            break;
        case Command::keyList: showKeyList(); break;
    }
}

void MainContentComponent::showKeyList()
{
    auto list = std::make_unique<KeyList> (shortcuts::keyList());
    list->setSize (460, list->idealHeight());
    juce::CallOutBox::launchAsynchronously (std::move (list), keysButton.getScreenBounds(), nullptr);
}

void MainContentComponent::stepSpeed (double percent)
{
    // Taking the speed in hand ends the trainer's schedule, from the speed it had reached, which
    // the slider shows.
    const double from = speed_law::percentFromValue (speedSlider.getValue());
    setTrainerOn (false);
    speedSlider.setValue (speed_law::valueFromPercent (speed_law::steppedPercent (from, percent)), juce::sendNotificationSync);
}

void MainContentComponent::stepPitch (double semitones)
{
    pitchSlider.setValue (juce::jlimit (-24.0, 24.0, pitchSlider.getValue() + semitones), juce::sendNotificationSync);
}

void MainContentComponent::backToStart()
{
    const auto start = feeder.regionStart.load();
    if (transport.isActive())
        feeder.setStartOrPosition (start); // a seek at the next block
    needle = start;
    waveform.setPlayPosition (needle);
    showTimes();
}

void MainContentComponent::playFromNeedle()
{
    if (transport.isActive() || ! playButton.isEnabled())
        return;
    const auto from = needle;
    playButton.setToggleState (true, juce::dontSendNotification);
    playClicked();
    // The start is posted; a seek posted after it is made in the same block.
    if (transport.isActive() && from != feeder.regionStart.load())
        feeder.setStartOrPosition (from);
}

void MainContentComponent::openRecent (int number)
{
    const auto recent = preferences.recentFiles();
    if (number >= 1 && number <= recent.size())
        openFile (recent[number - 1]);
}

void MainContentComponent::showRecentMenu()
{
    const auto recent = preferences.recentFiles();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    if (recent.isEmpty())
        menu.addItem (1, "no recent files", false);
    for (int i = 0; i < recent.size(); ++i)
        menu.addItem (i + 1, recent[i].getFileName() + "   (" + recent[i].getParentDirectory().getFullPathName() + ")"
                                 + (i < 9 ? "   CTRL+" + juce::String (i + 1) : juce::String()));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (recentButton),
                        [target = messageTarget, recent] (int chosen) {
                            if (target != nullptr && chosen >= 1 && chosen <= recent.size())
                                target->openFile (recent[chosen - 1]);
                        });
}

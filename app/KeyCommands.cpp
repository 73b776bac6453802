#include "MainContentComponent.h"
#include "KeyList.h"

// The keys reach the window's commands (see CommandTable.h) through a listener on the top-level
// component and on whatever control holds the focus, which the framework asks before the control
// itself: a slider or a list cannot swallow the arrows. Only a field being typed into keeps its keys.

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

void MainContentComponent::listenToKeys()
{
    keyForwarder = std::make_unique<KeyForwarder> (*this);
    forwardKeysOf (*this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    parentHierarchyChanged();
}

void MainContentComponent::parentHierarchyChanged()
{
    auto* top = getTopLevelComponent();
    if (keyForwarder == nullptr || top == keySource.getComponent())
        return;
    if (auto* old = keySource.getComponent())
        old->removeKeyListener (keyForwarder.get());
    keySource = top;
    top->addKeyListener (keyForwarder.get());
}

// The framework offers a key to the focused component's listeners and then to the component
// itself, before its parents: a slider whose value box took the focus would take the arrows. So
// every control hears the commands first, and so does whatever takes the focus later.
void MainContentComponent::forwardKeysOf (juce::Component& component, bool forward)
{
    if (forward)
        component.addKeyListener (keyForwarder.get());
    else
        component.removeKeyListener (keyForwarder.get());
    for (auto* child : component.getChildren())
        forwardKeysOf (*child, forward);
}

void MainContentComponent::globalFocusChanged (juce::Component* focused)
{
    if (auto* old = focusedControl.getComponent())
        old->removeKeyListener (keyForwarder.get());
    focusedControl = nullptr;

    if (focused == nullptr || ! isParentOf (focused))
        return;
    focused->removeKeyListener (keyForwarder.get()); // never twice
    focused->addKeyListener (keyForwarder.get());
    focusedControl = focused;
}

bool MainContentComponent::keyCommand (const juce::KeyPress& key)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto invocation = commands::invocationFor (key);
    if (! invocation)
        return false;
    perform (*invocation);
    return true;
}

void MainContentComponent::clickFromKey (juce::Button& button)
{
    if (! button.isEnabled())
        return;
    // Toggle buttons flip before their handler runs, as under the mouse.
    if (button.getClickingTogglesState())
        button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
    else
        buttonClicked (&button);
}

void MainContentComponent::perform (commands::Invocation invocation)
{
    using commands::Id;
    switch (invocation.id)
    {
        case Id::startAtPosition:
        case Id::endAtPosition:
        case Id::nudgeStart:
        case Id::nudgeEnd:
        case Id::halve:
        case Id::doubleLength:
        case Id::shiftRegion:
            editRegion (invocation);
            break;
        case Id::playStop: clickFromKey (playButton); break;
        case Id::pause: clickFromKey (pauseButton); break;
        case Id::loop: clickFromKey (loopButton); break;
        case Id::freeze: clickFromKey (freezeButton); break;
        case Id::naturalise: clickFromKey (naturaliseButton); break;
        case Id::reset: clickFromKey (resetButton); break;
        case Id::open: clickFromKey (openButton); break;
        case Id::streamOutput: clickFromKey (streamButton); break;
        case Id::audioSettings: clickFromKey (settingsButton); break;
        case Id::saveOutput: clickFromKey (saveButton); break;
        case Id::snapToZeroCrossing: session.setSnapEdges (! session.state().snapEdges); break;
        case Id::keepLoop: session.keepLoop(); break;
        case Id::removeLoop: session.removeLoop (session.state().loops.activeIndex()); break;
        case Id::selectLoop: session.selectLoop ((int) invocation.amount - 1); break;
        case Id::stepLoop: session.stepLoop ((int) invocation.amount); break;
        case Id::zoomIn: waveform.zoomIn(); break;
        case Id::zoomOut: waveform.zoomOut(); break;
        case Id::zoomAll: waveform.showAll(); break;
        case Id::stepSpeed: session.stepSpeed (invocation.amount); break;
        case Id::stepPitch: session.stepPitch (invocation.amount); break;
        case Id::trainer: setTrainerOn (! session.runningTrainer().has_value()); break;
        case Id::backToStart: session.backToStart(); break;
        case Id::playFromNeedle: playFromNeedle(); break;
        case Id::openRecent: openRecent ((int) invocation.amount); break;
        case Id::keyList: showKeyList(); break;
    }
    showState();
}

void MainContentComponent::showKeyList()
{
    auto list = std::make_unique<KeyList> (commands::keyList());
    list->setSize (460, list->idealHeight());
    juce::CallOutBox::launchAsynchronously (std::move (list), keysButton.getScreenBounds(), nullptr);
}

void MainContentComponent::playFromNeedle()
{
    if (transport.isActive() || ! playButton.isEnabled())
        return;
    const auto from = session.state().needle;
    playButton.setToggleState (true, juce::dontSendNotification);
    playClicked();
    // The start is posted; a seek posted after it is made in the same block.
    if (transport.isActive() && from != player.regionStart.load())
        player.setStartOrPosition (from);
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

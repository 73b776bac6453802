/*
 * Routes keys to one handler: the router listens to the root and each component under it, to the
 * window's top-level component, and, on each focus change, to the root again, so later controls
 * are heard. Each attachment removes the router first, so no component holds it twice.
 */
#include "KeyRouter.h"

KeyRouter::KeyRouter (juce::Component& r, std::function<bool (const juce::KeyPress&)> h)
    : root (r), handler (std::move (h))
{
    listenTo (root, true);
    root.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    followTopLevel();
}

KeyRouter::~KeyRouter()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    root.removeComponentListener (this);
    for (auto* source : { topLevel.getComponent(), focused.getComponent() })
        if (source != nullptr)
            source->removeKeyListener (this);
    listenTo (root, false);
}

bool KeyRouter::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;
    return handler (key);
}

void KeyRouter::listenTo (juce::Component& component, bool listen)
{
    // Never twice: a listener added twice would take each key twice.
    component.removeKeyListener (this);
    if (listen)
        component.addKeyListener (this);
    for (auto* child : component.getChildren())
        listenTo (*child, listen);
}

void KeyRouter::componentParentHierarchyChanged (juce::Component&)
{
    followTopLevel();
}

void KeyRouter::followTopLevel()
{
    // getTopLevelComponent gives the root itself while it has no parent, so top is never null; the
    // listener moves once the root is put in a window.
    auto* top = root.getTopLevelComponent();
    if (top == topLevel.getComponent())
        return;
    if (auto* old = topLevel.getComponent())
        old->removeKeyListener (this);
    topLevel = top;
    top->removeKeyListener (this);
    top->addKeyListener (this);
}

// Controls made after the router (a loop's row, a slider's value box being edited) are listened
// to from when the focus moves.
void KeyRouter::globalFocusChanged (juce::Component* component)
{
    if (auto* old = focused.getComponent())
        old->removeKeyListener (this);
    // Listening again from the root takes in children made since the constructor.
    listenTo (root, true);
    // Only a component inside the root is remembered, so the destructor and the next focus change
    // detach from it.
    focused = component != nullptr && root.isParentOf (component) ? component : nullptr;
}

#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Brings every key pressed in a window to one handler, wherever the keyboard focus is, before
// the focused control sees it: the framework offers a key to the focused component's key
// listeners first, so the router listens to the window's top-level component, to every
// component in the root, and to whatever takes the focus later. A slider or a list cannot
// swallow the arrows. Only a text field being typed into keeps its keys. [message thread]
class KeyRouter final : private juce::KeyListener,
                        private juce::FocusChangeListener,
                        private juce::ComponentListener
{
public:
    // `handler` says whether it took the key. Call once every control is in the root.
    KeyRouter (juce::Component& root, std::function<bool (const juce::KeyPress&)> handler);
    ~KeyRouter() override;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    void globalFocusChanged (juce::Component* focused) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void listenTo (juce::Component& component, bool listen);
    void followTopLevel();

    juce::Component& root;
    const std::function<bool (const juce::KeyPress&)> handler;
    juce::Component::SafePointer<juce::Component> topLevel; // the window's, once the root is in one
    juce::Component::SafePointer<juce::Component> focused;  // a control that took the focus since

    JUCE_DECLARE_NON_COPYABLE (KeyRouter)
};

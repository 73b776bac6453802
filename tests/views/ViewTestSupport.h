#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace view_test
{
// Components, images and timers work without a display once the GUI side of JUCE is set up.
class GuiTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
};

// Runs the message loop until the condition holds or two seconds have passed.
inline bool pumpUntil (const std::function<bool()>& condition)
{
    const auto until = juce::Time::getMillisecondCounter() + 2000;

    while (! condition() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return condition();
}

// What the component shows, children included, on a transparent background.
inline juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline bool isNeutral (juce::Colour c)
{
    return std::abs ((int) c.getRed() - (int) c.getGreen()) <= 2 && std::abs ((int) c.getGreen() - (int) c.getBlue()) <= 2;
}

// What the user does to type into an editable label: open it, replace its text, press a key
// (Return commits, Escape drops) and wait for the label to close its editor.
inline void typeInto (juce::Label& label, const juce::String& text, int key = juce::KeyPress::returnKey)
{
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    editor->keyPressed (juce::KeyPress (key));
    EXPECT_TRUE (pumpUntil ([&label] { return ! label.isBeingEdited(); }));
}

// The label's text fits inside its border at its font, unsqueezed.
inline bool fits (const juce::Label& label)
{
    const auto inside = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    return label.getFont().getStringWidthFloat (label.getText()) <= (float) inside.getWidth()
           && label.getFont().getHeight() <= (float) inside.getHeight();
}

// The component or one of its children that takes the keyboard focus when clicked, if any.
inline const juce::Component* focusTaker (const juce::Component& component)
{
    if (component.getWantsKeyboardFocus())
        return &component;

    for (auto* child : component.getChildren())
        if (auto* taker = focusTaker (*child))
            return taker;

    return nullptr;
}

// Holds SHIFT in the framework's current modifier state for the life of the object.
struct ShiftHeld
{
    ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};
} // namespace view_test

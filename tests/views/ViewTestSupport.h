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

// Holds SHIFT in the framework's current modifier state for the life of the object.
struct ShiftHeld
{
    ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};
} // namespace view_test

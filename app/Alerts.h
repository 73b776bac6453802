#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// A modal message box over a component, in its look, for anything the user must know to go on.
// The modal manager deletes it when dismissed. [message thread]
namespace alerts
{
void show (juce::Component& over, juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text);

inline void showProblem (juce::Component& over, const juce::String& title, const juce::String& text)
{
    show (over, juce::MessageBoxIconType::WarningIcon, title, text);
}
} // namespace alerts

#include "Alerts.h"

void alerts::show (juce::Component& over, juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    auto* alert = new juce::AlertWindow (title, text, icon, &over);
    // A window of its own: it does not inherit the look from the component.
    alert->setLookAndFeel (&over.getLookAndFeel());
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->enterModalState (true, nullptr, true);
}

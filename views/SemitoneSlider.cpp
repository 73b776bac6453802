/*
 * A slider whose typed values skip snapping. getValueFromText sets valueWasTyped, and the
 * snapValue call the framework makes right after reads and clears it through takeSnap. As a
 * result, only drags and the wheel land on half steps.
 */
#include "SemitoneSlider.h"

double SemitoneSlider::getValueFromText (const juce::String& text)
{
    valueWasTyped = true;
    return parseTypedNumber (text);
}

juce::String SemitoneSlider::getTextFromValue (double value)
{
    return juce::String (value, 3);
}

double SemitoneSlider::snapValue (double attemptedValue, DragMode)
{
    // Rounds to half steps: 1.26 doubles to 2.52, rounds to 3 and gives 1.5.
    return takeSnap() ? juce::roundToInt (attemptedValue * 2.0) * 0.5 : attemptedValue;
}

double SemitoneSlider::parseTypedNumber (const juce::String& text) const
{
    auto number = text.trimStart();

    if (number.endsWith (getTextValueSuffix()))
        number = number.dropLastCharacters (getTextValueSuffix().length());

    while (number.startsWithChar ('+'))
        number = number.substring (1).trimStart();

    // "+ 3.5" reads 3.5; text with no leading number reads 0.
    return number.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
}

bool SemitoneSlider::takeSnap()
{
    // The key state now, not the state of some earlier event: SHIFT can be pressed mid-drag.
    const bool snap = ! valueWasTyped && ! juce::ModifierKeys::currentModifiers.isShiftDown();
    valueWasTyped = false;
    return snap;
}

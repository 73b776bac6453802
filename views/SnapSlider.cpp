/*
 * Slider whose typed values skip snapping. getValueFromText marks the value as typed, and
 * takeSnap, called from the snapValue that follows, reads and clears that mark. Drags and wheel
 * moves land on half steps unless SHIFT is held.
 */
#include "SnapSlider.h"

namespace juce
{
double SnapSlider::getValueFromText (const String& text)
{
    valueWasTyped = true;
    return parseTypedNumber (text);
}

String SnapSlider::getTextFromValue (double value)
{
    return String (value, 3);
}

double SnapSlider::snapValue (double attemptedValue, DragMode)
{
    // Rounds to half steps: 2.74 doubles to 5.48, rounds to 5 and gives 2.5.
    return takeSnap() ? roundToInt (attemptedValue * 2.0) * 0.5 : attemptedValue;
}

double SnapSlider::parseTypedNumber (const String& text) const
{
    auto number = text.trimStart();

    if (number.endsWith (getTextValueSuffix()))
        number = number.dropLastCharacters (getTextValueSuffix().length());

    while (number.startsWithChar ('+'))
        number = number.substring (1).trimStart();

    // "++ 1.5" reads 1.5; text with no leading number reads 0.
    return number.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
}

bool SnapSlider::takeSnap()
{
    // The key state now, not the state of some earlier event: SHIFT can be pressed mid-drag.
    const bool snap = ! valueWasTyped && ! ModifierKeys::currentModifiers.isShiftDown();
    valueWasTyped = false;
    return snap;
}
} // namespace juce

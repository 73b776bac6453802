/*
 * The slider's value as text with three decimals: 0.25 reads 0.250.
 */
#include "RotSlider.h"

namespace juce
{
String RotSlider::getTextFromValue (double value)
{
    return String (value, 3);
}
} // namespace juce

/*
 * The slider's value as text with three decimals: 0.5 reads 0.500.
 */
#include "MixSlider.h"

juce::String MixSlider::getTextFromValue (double value)
{
    return juce::String (value, 3);
}

#include "SpeedSlider.h"

#include "SpeedLaw.h"

#include <cmath>

namespace
{
// Each stretch of the track is even in octaves of speed: from (to) at its start (end).
struct Stretch
{
    double fromPercent, toPercent, fromProportion, toProportion;

    double proportionOf (double speed) const noexcept
    {
        const double along = std::log2 (speed / fromPercent) / std::log2 (toPercent / fromPercent);
        return juce::jmap (juce::jlimit (0.0, 1.0, along), fromProportion, toProportion);
    }

    double speedAt (double proportion) const noexcept
    {
        const double along = (proportion - fromProportion) / (toProportion - fromProportion);
        return fromPercent * std::exp2 (along * std::log2 (toPercent / fromPercent));
    }
};

using speed_law::fastestForwardPercent, speed_law::fastestReversePercent, speed_law::slowestForwardPercent,
    speed_law::slowestReversePercent;
// Backwards runs from -100 % at the left end to the gap, forwards from the gap through 100 % at
// the middle to 400 % at the right end.
constexpr Stretch backwards { -fastestReversePercent, -slowestReversePercent, 0.0, SpeedSlider::gapStart };
constexpr Stretch slow { slowestForwardPercent, 100.0, SpeedSlider::gapEnd, 0.5 };
constexpr Stretch fast { 100.0, fastestForwardPercent, 0.5, 1.0 };

// The editor shows its text unsqueezed, where the box itself squeezes it, so a long value such
// as a typed 105.946 % would run past the edge while it is edited.
void squeezeToFit (juce::TextEditor& editor)
{
    const auto font = editor.getFont();
    const float room = (float) (editor.getWidth() - editor.getBorder().getLeftAndRight() - 2 * editor.getLeftIndent());
    const float width = font.getStringWidthFloat (editor.getText());

    if (width > room)
        editor.applyFontToAllText (font.withHorizontalScale (font.getHorizontalScale() * room / width));
}
} // namespace

SpeedSlider::SpeedSlider()
{
    setRange (fastestReversePercent, fastestForwardPercent, 0.0);
    setValue (100.0, juce::dontSendNotification);
    setDoubleClickReturnValue (true, 100.0);
    // The base class made its text box before this class existed.
    fitEditorsToTheirText();
}

double SpeedSlider::getValueFromText (const juce::String& text)
{
    valueWasTyped = true;
    return speed_law::playablePercent (parseTypedNumber (text));
}

juce::String SpeedSlider::getTextFromValue (double value)
{
    // Three decimals, without the zeros at the end: 87.5 %, 100 %.
    auto text = juce::String (value, 3);
    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + getTextValueSuffix();
}

double SpeedSlider::snapValue (double attemptedValue, DragMode)
{
    if (! takeSnap())
        return attemptedValue;

    return speed_law::roundedPercent (attemptedValue, 0.5);
}

double SpeedSlider::proportionOfLengthToValue (double proportion)
{
    if (proportion <= gapStart)
        return -backwards.speedAt (proportion);
    if (proportion < gapEnd)
        return proportion < (gapStart + gapEnd) * 0.5 ? slowestReversePercent : slowestForwardPercent;
    return proportion <= 0.5 ? slow.speedAt (proportion) : fast.speedAt (proportion);
}

double SpeedSlider::valueToProportionOfLength (double percent)
{
    // A typed speed backwards slower than the slowest whole percent sits at the gap's edge.
    if (speed_law::playsBackwards (percent))
        return backwards.proportionOf (-percent);
    return percent <= 100.0 ? slow.proportionOf (percent) : fast.proportionOf (percent);
}

bool SpeedSlider::keyPressed (const juce::KeyPress& key)
{
    const bool right = key == juce::KeyPress::rightKey || key == juce::KeyPress::upKey;
    const bool left = key == juce::KeyPress::leftKey || key == juce::KeyPress::downKey;

    if (key.getModifiers().isAnyModifierKeyDown() || ! (right || left))
        return SemitoneSlider::keyPressed (key);

    // Rightwards is faster forwards but slower backwards.
    const double percent = getValue();
    const double step = right == (percent > 0.0) ? 1.0 : -1.0;
    setValue (speed_law::steppedPercent (percent, step), juce::sendNotificationSync);
    return true;
}

void SpeedSlider::lookAndFeelChanged()
{
    SemitoneSlider::lookAndFeelChanged();
    fitEditorsToTheirText();
}

void SpeedSlider::fitEditorsToTheirText()
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->onEditorShow = [box]
            {
                if (auto* editor = box->getCurrentTextEditor())
                    squeezeToFit (*editor);
            };
}

#include "SpeedSlider.h"

#include "SpeedLaw.h"

namespace
{
const double slowestReverseValue = speed_law::valueFromPercent (speed_law::slowestReversePercent);
constexpr double slowestForwardValue = -12.0;

// Linear from the start of one stretch of raw values to its end.
double between (double from, double to, double at) noexcept
{
    return (at - from) / (to - from);
}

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
    // The base class made its text box before this class existed.
    fitEditorsToTheirText();
}

double SpeedSlider::getValueFromText (const juce::String& text)
{
    valueWasTyped = true;
    return speed_law::valueFromPercent (parseTypedNumber (text));
}

juce::String SpeedSlider::getTextFromValue (double value)
{
    // Three decimals, without the zeros at the end: 87.5 %, 100 %.
    auto text = juce::String (speed_law::percentFromValue (value), 3);
    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + getTextValueSuffix();
}

double SpeedSlider::snapValue (double attemptedValue, DragMode)
{
    if (! takeSnap())
        return attemptedValue;

    return speed_law::valueFromPercent (speed_law::roundedPercent (speed_law::percentFromValue (attemptedValue), 0.5));
}

double SpeedSlider::proportionOfLengthToValue (double proportion)
{
    if (proportion <= gapStart)
        return juce::jmap (proportion / gapStart, -24.0, slowestReverseValue);
    if (proportion < gapEnd)
        return proportion < (gapStart + gapEnd) * 0.5 ? slowestReverseValue : slowestForwardValue;
    if (proportion <= 0.5)
        return juce::jmap (between (gapEnd, 0.5, proportion), slowestForwardValue, 0.0);
    return juce::jmap (between (0.5, 1.0, proportion), 0.0, 24.0);
}

double SpeedSlider::valueToProportionOfLength (double value)
{
    // A typed speed backwards slower than the slowest whole percent sits at the gap's edge.
    if (speed_law::percentFromValue (value) < 0.0)
        return gapStart * juce::jlimit (0.0, 1.0, between (-24.0, slowestReverseValue, value));
    if (value <= 0.0)
        return juce::jmap (juce::jlimit (0.0, 1.0, between (slowestForwardValue, 0.0, value)), gapEnd, 0.5);
    return juce::jmap (juce::jlimit (0.0, 1.0, between (0.0, 24.0, value)), 0.5, 1.0);
}

bool SpeedSlider::keyPressed (const juce::KeyPress& key)
{
    const bool right = key == juce::KeyPress::rightKey || key == juce::KeyPress::upKey;
    const bool left = key == juce::KeyPress::leftKey || key == juce::KeyPress::downKey;

    if (key.getModifiers().isAnyModifierKeyDown() || ! (right || left))
        return SemitoneSlider::keyPressed (key);

    // Rightwards is faster forwards but slower backwards.
    const double percent = speed_law::percentFromValue (getValue());
    const double step = right == (percent > 0.0) ? 1.0 : -1.0;
    setValue (speed_law::valueFromPercent (speed_law::steppedPercent (percent, step)), juce::sendNotificationSync);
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

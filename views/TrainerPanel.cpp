/*
 * Builds the trainer button, four number fields under captions and a status line, and keeps the
 * last accepted settings in current. Committed text runs fieldTyped, which parses it with
 * numberFrom and copies current with that one field replaced. It then rewrites all four fields
 * from the result through showSettings and calls onSettingsChanged only when something differs.
 * setSettings, setOn, setStatus and showProblem write without calling back. The layout anchors the
 * button and fields to the bottom of the space above the status line.
 */
#include "TrainerPanel.h"

#include "Caption.h"
#include "Palette.h"

#include <cmath>
#include <optional>

namespace
{
constexpr int buttonWidth = 72;
constexpr int fieldWidth = 58;
constexpr int captionHeight = 14;
constexpr int fieldHeight = 22;
constexpr int statusHeight = 18;
constexpr int gap = 6;
// Enough digits for any percentage or repeat count the trainer takes.
constexpr int longestNumber = 7;

// Up to two decimals, none when whole.
juce::String numberText (double value)
{
    // Two decimals, then trailing zeros and a bare point removed: 12.5 gives "12.50" and then
    // "12.5"; 100 gives "100.00", "100." and then "100".
    auto text = juce::String (value, 2);
    return text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Digits with at most one decimal point (none when whole numbers are asked for).
std::optional<double> numberFrom (const juce::String& typed, bool whole)
{
    const auto text = typed.trim();
    // Signs, blanks inside, a second point and more than longestNumber characters are refused, so
    // "-5" and "2.5.1" give nothing.
    if (text.isEmpty() || text == "." || text.length() > longestNumber
        || ! text.containsOnly (whole ? "0123456789" : "0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
        return std::nullopt;

    return text.getDoubleValue();
}
} // namespace

bool TrainerPanel::Settings::operator== (const Settings& other) const
{
    return startPercent == other.startPercent && stepPercent == other.stepPercent
           && everyRepeats == other.everyRepeats && targetPercent == other.targetPercent;
}

TrainerPanel::TrainerPanel()
{
    trainer.setClickingTogglesState (true);
    // A focused button would take the space bar from the window's play shortcut.
    trainer.setWantsKeyboardFocus (false);
    trainer.setColour (juce::TextButton::buttonColourId, palette::button);
    trainer.setColour (juce::TextButton::buttonOnColourId, palette::on);
    trainer.setColour (juce::TextButton::textColourOffId, palette::text);
    trainer.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    // Runs after the click has flipped the state, so onToggle gets the new one.
    trainer.onClick = [this] {
        if (onToggle)
            onToggle (trainer.getToggleState());
    };
    addAndMakeVisible (trainer);

    const char* names[] = { "start %", "step %", "every", "target %" };
    const char* tips[] = { "Speed of the first repeats, in percent", "Speed added (or taken) at each step, in percent",
                           "Repeats between steps", "Speed to reach, in percent" };

    for (int i = 0; i < fieldCount; ++i)
    {
        setUpCaption (captions[(size_t) i], names[i]);
        addAndMakeVisible (captions[(size_t) i]);

        auto& field = fields[(size_t) i];
        // Only the repeat count takes whole numbers.
        const bool whole = i == every;
        field.setFont (juce::Font (14.0f));
        field.setJustificationType (juce::Justification::centredRight);
        field.setBorderSize ({ 1, 4, 1, 4 });
        // Single click opens the editor, and losing the focus commits rather than drops the text.
        field.setEditable (true, false, false);
        // The editor takes the focus while it is open; the field itself never does.
        field.setWantsKeyboardFocus (false);
        field.setTooltip (tips[i]);
        field.setColour (juce::Label::textColourId, palette::text);
        field.setColour (juce::Label::backgroundColourId, palette::panel);
        field.setColour (juce::Label::outlineColourId, palette::button);
        field.setColour (juce::Label::backgroundWhenEditingColourId, palette::panel);
        field.setColour (juce::Label::textWhenEditingColourId, palette::text);
        field.setColour (juce::Label::outlineWhenEditingColourId, palette::on);
        // The reference points into the fields array, which lives as long as the panel. The editor
        // refuses other keys with the same characters and length that numberFrom accepts.
        field.onEditorShow = [&field, whole] {
            if (auto* editor = field.getCurrentTextEditor())
                editor->setInputRestrictions (longestNumber, whole ? "0123456789" : "0123456789.");
        };
        field.onTextChange = [this, i] { fieldTyped ((Field) i); };
        addAndMakeVisible (field);
    }

    status.setFont (juce::Font (13.0f));
    status.setBorderSize ({ 1, 2, 1, 2 });
    status.setMinimumHorizontalScale (0.8f);
    setStatus ({});
    addAndMakeVisible (status);

    // The fields start on the defaults of Settings.
    showSettings();
}

void TrainerPanel::setSettings (const Settings& newSettings)
{
    current = newSettings;
    showSettings();
}

void TrainerPanel::setOn (bool on)
{
    // No notification, so onToggle is not called.
    trainer.setToggleState (on, juce::dontSendNotification);
}

bool TrainerPanel::isOn() const
{
    return trainer.getToggleState();
}

void TrainerPanel::setStatus (const juce::String& text)
{
    status.setColour (juce::Label::textColourId, palette::text);
    status.setText (text, juce::dontSendNotification);
}

void TrainerPanel::showProblem (const juce::String& text)
{
    status.setColour (juce::Label::textColourId, palette::warning);
    status.setText (text, juce::dontSendNotification);
}

void TrainerPanel::showSettings()
{
    const double values[] = { current.startPercent, current.stepPercent, (double) current.everyRepeats, current.targetPercent };
    for (int i = 0; i < fieldCount; ++i)
        fields[(size_t) i].setText (numberText (values[i]), juce::dontSendNotification);
}

void TrainerPanel::fieldTyped (Field field)
{
    // A refused text leaves typed equal to current, so the old text comes back below and nothing
    // is reported.
    const auto value = numberFrom (fields[(size_t) field].getText(), field == every);
    auto typed = current;

    if (value)
    {
        switch (field)
        {
            case start: typed.startPercent = *value; break;
            case step: typed.stepPercent = *value; break;
            // The field only takes digits, so the cast drops nothing but the type.
            case every: typed.everyRepeats = (int) *value; break;
            case target: typed.targetPercent = *value; break;
            case fieldCount: break;
        }
    }

    // A value equal to the old one reports nothing but still normalises the text: "5.0" typed into
    // step 5 shows "5" again.
    const bool changed = ! (typed == current);
    current = typed;
    showSettings();

    if (changed && onSettingsChanged)
        onSettingsChanged (current);
}

void TrainerPanel::resized()
{
    auto area = getLocalBounds();
    // At minimumHeight 62: status at 44..62, row 0..38, fields at 16..38 and captions at 2..16.
    status.setBounds (area.removeFromBottom (statusHeight));

    auto row = area.withTrimmedBottom (gap);
    const int fieldTop = row.getBottom() - fieldHeight;
    trainer.setBounds (row.getX(), fieldTop, buttonWidth, fieldHeight);

    // The fields start at 84 and step by 64; the fourth ends at 334, inside minimumWidth 340.
    int x = row.getX() + buttonWidth + 2 * gap;
    for (int i = 0; i < fieldCount; ++i, x += fieldWidth + gap)
    {
        captions[(size_t) i].setBounds (x, fieldTop - captionHeight, fieldWidth, captionHeight);
        fields[(size_t) i].setBounds (x, fieldTop, fieldWidth, fieldHeight);
    }
}

void TrainerPanel::setToggleTooltip (const juce::String& text)
{
    trainer.setTooltip (text);
}

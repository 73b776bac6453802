#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The speed trainer's controls: the "trainer" button, four number fields under their captions
// (the speed of the first repeats, the step, how many repeats between steps, the speed to reach)
// and a status line the application writes. A single click opens a field for typing; Return or a
// click elsewhere commits, Escape drops the text. Only numbers can be typed, and a text that does
// not read as one is refused, the field showing its old value again.
//
// Needs minimumWidth x minimumHeight pixels; extra width goes to the status line.
class TrainerPanel final : public juce::Component
{
public:
    static constexpr int minimumWidth = 340;
    static constexpr int minimumHeight = 62;

    struct Settings
    {
        double startPercent = 50.0;
        double stepPercent = 5.0;
        int everyRepeats = 2;
        double targetPercent = 100.0;

        bool operator== (const Settings& other) const;
    };

    TrainerPanel();

    // Message thread. Neither calls back.
    void setSettings (const Settings& newSettings);
    Settings settings() const { return current; }
    void setOn (bool on);
    bool isOn() const;

    // The status line, in the ordinary colour; a problem, in the warning colour until the next status.
    void setStatus (const juce::String& text);
    void showProblem (const juce::String& text);
    // The "trainer" button's, which names its key.
    void setToggleTooltip (const juce::String& text);

    std::function<void (bool on)> onToggle;
    // A field's typed value committed: the settings with it, not yet checked as a schedule.
    std::function<void (const Settings&)> onSettingsChanged;

    void resized() override;

private:
    enum Field { start, step, every, target, fieldCount };

    void showSettings();
    void fieldTyped (Field field);

    Settings current;
    juce::TextButton trainer { "trainer" };
    std::array<juce::Label, fieldCount> captions, fields;
    juce::Label status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrainerPanel)
};

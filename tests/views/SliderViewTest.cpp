#include "MixSlider.h"
#include "SemitoneSlider.h"
#include "SpeedSlider.h"
#include "ViewTestSupport.h"

#include <set>
#include <stdexcept>

using namespace view_test;

namespace
{
// The three linear controls as the main window sets them up.
template <typename SliderType>
void setUpLinear (SliderType& slider, const juce::String& suffix = {})
{
    slider.setTextValueSuffix (suffix);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
    slider.setRange (-24.0, 24.0, 0.0);
    slider.setSize (1000, 43);
}

juce::Label& textBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    throw std::logic_error ("slider without a text box");
}

// What the framework does when the user commits text in the box.
void type (juce::Slider& slider, const juce::String& text)
{
    textBoxOf (slider).setText (text, juce::sendNotificationSync);
}

juce::String shownText (juce::Slider& slider)
{
    return textBoxOf (slider).getText();
}

double drag (juce::Slider& slider, double to)
{
    return slider.snapValue (to, juce::Slider::absoluteDrag);
}

class SliderView : public GuiTest
{
protected:
    void SetUp() override
    {
        setUpLinear (pitch);
        setUpLinear (speed, "%");
    }

    SemitoneSlider pitch;
    SpeedSlider speed;
};
} // namespace

TEST_F (SliderView, MixAndSemitonesShowThreeDecimals)
{
    MixSlider mix;

    struct Case { double value; const char* text; };
    for (auto [value, text] : { Case { 0.5, "0.500" }, Case { -12.0, "-12.000" }, Case { 7.3, "7.300" }, Case { 0.0, "0.000" } })
    {
        EXPECT_EQ (mix.getTextFromValue (value), text);
        EXPECT_EQ (pitch.getTextFromValue (value), text);
    }
}

TEST_F (SliderView, TypedNumberIsReadUpToTheFirstForeignCharacter)
{
    struct Case { const char* typed; double value; };
    for (auto [typed, value] : { Case { "+3", 3.0 }, Case { "3 abc", 3.0 }, Case { "  -1.5", -1.5 },
                                 Case { "+ +2.5", 2.5 }, Case { "7.3st", 7.3 }, Case { "abc", 0.0 } })
    {
        type (pitch, typed);
        EXPECT_DOUBLE_EQ (pitch.getValue(), value) << "typed \"" << typed << '"';
    }

    // The suffix comes off the end before the number is read.
    EXPECT_DOUBLE_EQ (speed.getValueFromText (" +50%"), speed.getValueFromText ("50"));
}

TEST_F (SliderView, TypedSemitonesAreKeptAsTypedAndTheNextDragSnapsAgain)
{
    type (pitch, "7.3");
    EXPECT_DOUBLE_EQ (pitch.getValue(), 7.3);
    EXPECT_EQ (shownText (pitch), "7.300");

    EXPECT_DOUBLE_EQ (drag (pitch, 3.7), 3.5);
}

TEST_F (SliderView, DraggedSemitonesLandOnHalfStepsUnlessShiftIsHeld)
{
    struct Case { double to, snapped; };
    for (auto [to, snapped] : { Case { 3.7, 3.5 }, Case { 0.25, 0.0 }, Case { 0.75, 1.0 }, Case { -0.75, -1.0 },
                                Case { -3.6, -3.5 }, Case { 24.0, 24.0 } })
        EXPECT_DOUBLE_EQ (drag (pitch, to), snapped) << "dragged to " << to;

    std::set<double> positions;
    for (int i = 0; i <= 4800; ++i)
        positions.insert (drag (pitch, -24.0 + i * 0.01));
    EXPECT_EQ (positions.size(), 97u);

    const ShiftHeld shift;
    EXPECT_DOUBLE_EQ (drag (pitch, 3.7), 3.7);
}

TEST_F (SliderView, SpeedTextTurnsToReverseJustBeyondTwentyFivePercent)
{
    struct Case { double value; const char* text; };
    for (auto [value, text] : { Case { 24.0, "400.000%" }, Case { 12.0, "200.000%" }, Case { 1.0, "105.946%" },
                                Case { 0.0, "100.000%" }, Case { -6.0, "50.000%" }, Case { -12.0, "25.000%" },
                                Case { -12.05, "24.856%" }, Case { -12.06, "-25.174%" }, Case { -18.0, "-50.000%" },
                                Case { -24.0, "-100.000%" } })
        EXPECT_EQ (speed.getTextFromValue (value), text) << "value " << value;
}

TEST_F (SliderView, TypedSpeedIsReadAsAPercentageAndNotSnapped)
{
    struct Case { const char* typed; double value; const char* shown; };
    for (auto [typed, value, shown] : { Case { "200", 12.0, "200.000%" }, Case { "101", 0.172, "101.000%" },
                                        Case { "100.3", 0.052, "100.300%" }, Case { "10", -12.0, "25.000%" },
                                        Case { "0", -12.0, "25.000%" }, Case { "-10", -12.0, "25.000%" },
                                        Case { "-25", -12.0, "25.000%" }, Case { "-50", -18.0, "-50.000%" },
                                        Case { "-100", -24.0, "-100.000%" }, Case { "-400", -24.0, "-100.000%" } })
    {
        speed.setValue (5.0, juce::dontSendNotification);
        type (speed, typed);
        EXPECT_NEAR (speed.getValue(), value, 5e-4) << "typed " << typed;
        EXPECT_EQ (shownText (speed), shown) << "typed " << typed;
    }
}

TEST_F (SliderView, DraggedSpeedLandsOnHalfPercentSteps)
{
    struct Case { double to, snapped; const char* shown; };
    for (auto [to, snapped, shown] : { Case { 1.0, 1.009, "106.000%" }, Case { -13.7, -13.721, "-30.500%" },
                                       Case { -12.04, -12.0, "25.000%" }, Case { 23.99, 24.0, "400.000%" } })
    {
        const double value = drag (speed, to);
        EXPECT_NEAR (value, snapped, 5e-4) << "dragged to " << to;
        EXPECT_EQ (speed.getTextFromValue (value), shown) << "dragged to " << to;
    }

    const ShiftHeld shift;
    EXPECT_DOUBLE_EQ (drag (speed, -13.7), -13.7);
}

/*
 * Exercises the pitch, speed and mix sliders through the paths the framework uses: text committed
 * in the slider's own label, snapValue as called for an absolute drag, synthesised mouse events
 * and key presses. The fixture sets up the semitone and speed sliders with setUpLinear, as the
 * main window does. The speed slider is checked most: its percent text, typed values clamped
 * around a gap between -26% and 25%, half-percent drag steps, and a track that puts backwards
 * speeds left of the gap and forwards speeds right of it.
 */
#include "MixSlider.h"
#include "SemitoneSlider.h"
#include "SpeedSlider.h"
#include "ViewTestSupport.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <vector>

using namespace view_test;

namespace
{
// The three linear controls as the main window sets them up.
template <typename SliderType>
void setUpLinear (SliderType& slider, const juce::String& suffix = {})
{
    slider.setTextValueSuffix (suffix);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
    // The speed control keeps its own range, in percent.
    if constexpr (! std::is_same_v<SliderType, SpeedSlider>)
        slider.setRange (-24.0, 24.0, 0.0);
    // The mouse test asserts that the speed gap is wider than 40 pixels at this width.
    slider.setSize (1000, 43);
}

// Finds the Label the slider creates for its text box; a slider without one throws, which fails
// the test.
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
    // Sending the change synchronously makes the slider read the text and set its value before
    // this call returns.
    textBoxOf (slider).setText (text, juce::sendNotificationSync);
}

juce::String shownText (juce::Slider& slider)
{
    return textBoxOf (slider).getText();
}

double drag (juce::Slider& slider, double to)
{
    // Gives what the slider's snapValue returns for a raw position during an absolute drag.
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
    // Leading spaces and plus signs are skipped, and reading stops at the first character that
    // cannot continue the number; with no number at all, as in abc, the value is 0.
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
    // A typed value is kept unsnapped, unlike a drag to the same place.
    type (pitch, "7.3");
    EXPECT_DOUBLE_EQ (pitch.getValue(), 7.3);
    EXPECT_EQ (shownText (pitch), "7.300");

    EXPECT_DOUBLE_EQ (drag (pitch, 3.7), 3.5);
}

TEST_F (SliderView, DraggedSemitonesLandOnHalfStepsUnlessShiftIsHeld)
{
    struct Case { double to, snapped; };
    // Drags go to the nearest half semitone, and the midway points 0.25 and 0.75 are expected to
    // go to the whole semitone.
    for (auto [to, snapped] : { Case { 3.7, 3.5 }, Case { 0.25, 0.0 }, Case { 0.75, 1.0 }, Case { -0.75, -1.0 },
                                Case { -3.6, -3.5 }, Case { 24.0, 24.0 } })
        EXPECT_DOUBLE_EQ (drag (pitch, to), snapped) << "dragged to " << to;

    std::set<double> positions;
    for (int i = 0; i <= 4800; ++i)
        positions.insert (drag (pitch, -24.0 + i * 0.01));
    // Sweeping -24 to 24 in hundredths must hit exactly 97 positions: 48 semitones make 96 half
    // steps, plus both ends.
    EXPECT_EQ (positions.size(), 97u);

    const ShiftHeld shift;
    EXPECT_DOUBLE_EQ (drag (pitch, 3.7), 3.7);
}

TEST_F (SliderView, SpeedTextIsThePercentWithoutTrailingZeros)
{
    struct Case { double value; const char* text; };
    // The text has up to three decimals with trailing zeros dropped, then the percent sign:
    // 105.9463 shows as 105.946%.
    for (auto [value, text] : { Case { 400.0, "400%" }, Case { 105.9463, "105.946%" }, Case { 100.0, "100%" },
                                Case { 87.5, "87.5%" }, Case { 25.0, "25%" }, Case { -25.1449, "-25.145%" },
                                Case { -100.0, "-100%" } })
        EXPECT_EQ (speed.getTextFromValue (value), text) << "value " << value;
}

TEST_F (SliderView, TypedSpeedIsReadAsAPercentageAndNotSnapped)
{
    struct Case { const char* typed; double value; const char* shown; };
    for (auto [typed, value, shown] : { Case { "200", 200, "200%" }, Case { "101", 101, "101%" },
                                        Case { "100.3", 100.3, "100.3%" }, Case { "10", 25, "25%" },
                                        Case { "0", 25, "25%" }, Case { "-10", 25, "25%" },
                                        Case { "-25", 25, "25%" }, Case { "-25.5", -25.5, "-25.5%" },
                                        Case { "-50", -50, "-50%" }, Case { "-100", -100, "-100%" },
                                        Case { "-400", -100, "-100%" }, Case { "1000", 400, "400%" } })
    {
        // Each case starts from 150. Typed values from -25 up to just below 25 are expected to
        // become 25, while -25.5 is kept; -400 and 1000 clamp to -100 and 400.
        speed.setValue (150.0, juce::dontSendNotification);
        type (speed, typed);
        EXPECT_EQ (speed.getValue(), value) << "typed " << typed;
        EXPECT_EQ (shownText (speed), shown) << "typed " << typed;
    }
}

TEST_F (SliderView, DraggedSpeedLandsOnHalfPercentStepsInItsOwnDirection)
{
    struct Case { double to, snapped; const char* shown; };
    // Drags land on half percents, as 105.95 does on 106, but -25.116 is expected to land on -26,
    // the backwards edge of the gap, not on -25.
    for (auto [to, snapped, shown] : { Case { 105.95, 106, "106%" }, Case { -30.46, -30.5, "-30.5%" },
                                       Case { 25.0, 25, "25%" }, Case { -25.116, -26, "-26%" }, Case { 399.8, 400, "400%" } })
    {
        const double value = drag (speed, to);
        EXPECT_EQ (value, snapped) << "dragged to " << to;
        EXPECT_EQ (speed.getTextFromValue (value), shown) << "dragged to " << to;
    }

    const ShiftHeld shift;
    EXPECT_DOUBLE_EQ (drag (speed, -30.46), -30.46);
}

TEST_F (SliderView, SpeedTrackPutsAGapBetweenBackwardsAndForwards)
{
    struct Case { double value, proportion; };
    // -100 sits at the left end, 100 in the middle and 400 at the right end; -26 and -25.5 both
    // map to gapStart, and 25 maps to gapEnd.
    for (auto [value, proportion] : { Case { -100.0, 0.0 }, Case { -50.0, 0.1158 }, Case { -26.0, SpeedSlider::gapStart },
                                      Case { -25.5, SpeedSlider::gapStart }, Case { 25.0, SpeedSlider::gapEnd },
                                      Case { 50.0, 0.3875 }, Case { 100.0, 0.5 }, Case { 200.0, 0.75 }, Case { 400.0, 1.0 } })
        EXPECT_NEAR (speed.valueToProportionOfLength (value), proportion, 1e-4) << "value " << value;

    // Inside the gap, a proportion below 0.25 gives -26 and one at or above it gives 25; outside
    // the gap, mapping the value back must return the same proportion within 1e-9.
    for (int i = 0; i <= 1000; ++i)
    {
        const double proportion = i * 0.001;
        const double value = speed.proportionOfLengthToValue (proportion);
        const bool inGap = proportion > SpeedSlider::gapStart && proportion < SpeedSlider::gapEnd;
        if (inGap)
            EXPECT_EQ (value, proportion < 0.25 ? -26.0 : 25.0) << "proportion " << proportion;
        else
            EXPECT_NEAR (speed.valueToProportionOfLength (value), proportion, 1e-9) << "proportion " << proportion;
    }
}

// A real drag with the mouse, the thumb following it as the main window sets the control up.
TEST_F (SliderView, SpeedDragSkipsTheGapAndAReleaseInItLandsOnTheNearerSide)
{
    // With this on, a press moves the thumb straight under the pointer, so each synthetic event
    // sets the value from its x.
    speed.setSliderSnapsToMousePosition (true);
    const auto at = [this] (double value) { return speed.getPositionOfValue (value); };
    const float gapLeft = at (-26.0), gapRight = at (25.0);
    ASSERT_GT (gapRight - gapLeft, 40.0f) << "a gap one can see";

    const auto mouse = [this] (float x, bool dragging) {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f },
                                      juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &speed, &speed,
                                      juce::Time(), { x, 10.0f }, juce::Time(), 1, dragging);
        dragging ? speed.mouseDrag (event) : speed.mouseDown (event);
    };

    std::vector<juce::String> shown;
    mouse (at (-50.0), false);
    // Dragging one pixel at a time from -50% to 50%, the thumb must never rest strictly inside the
    // gap, and each change of text is recorded once.
    for (float x = at (-50.0); x <= at (50.0); x += 1.0f)
    {
        mouse (x, true);
        const float thumb = at (speed.getValue());
        EXPECT_FALSE (thumb > gapLeft && thumb < gapRight) << "mouse at " << x;
        if (shown.empty() || shown.back() != shownText (speed))
            shown.push_back (shownText (speed));
    }
    const auto turn = std::find (shown.begin(), shown.end(), "-26%");
    ASSERT_NE (turn, shown.end());
    ASSERT_NE (turn + 1, shown.end());
    EXPECT_EQ (turn[1], "25%") << "from the slowest speed backwards straight to the slowest forwards";
    EXPECT_EQ (shown.back(), "50%");

    struct Case { float x; const char* lands; };
    // The gap is over 40 pixels wide, so points 1 and 20 pixels in from its left edge are nearer
    // that edge, and likewise from the right.
    for (auto [x, lands] : { Case { gapLeft + 1.0f, "-26%" }, Case { gapLeft + 20.0f, "-26%" },
                             Case { gapRight - 20.0f, "25%" }, Case { gapRight - 1.0f, "25%" } })
    {
        mouse (x, false);
        speed.mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                         &speed, &speed, juce::Time(), { x, 10.0f }, juce::Time(), 1, false });
        EXPECT_EQ (shownText (speed), lands) << "released at " << x - gapLeft << " px into the gap";
    }
}

TEST_F (SliderView, SpeedKeysStepWholePercentsAlongTheTrackAndStopAtTheGap)
{
    using juce::KeyPress;
    struct Case { const char* from; int key; const char* to; };
    // From a fractional value, a key goes to the neighbouring whole percent, as 87.3 goes to 88 or
    // 87. The value stays put at 25, 400 and -100, and from -26 or -25.5 moving right it stays at
    // the gap's edge, -26; the key still counts as handled.
    for (auto [from, key, to] : { Case { "87.3", KeyPress::rightKey, "88%" }, Case { "87.3", KeyPress::leftKey, "87%" },
                                  Case { "100", KeyPress::upKey, "101%" }, Case { "100", KeyPress::downKey, "99%" },
                                  Case { "25", KeyPress::leftKey, "25%" }, Case { "400", KeyPress::rightKey, "400%" },
                                  Case { "-50", KeyPress::rightKey, "-49%" }, Case { "-50", KeyPress::leftKey, "-51%" },
                                  Case { "-26", KeyPress::rightKey, "-26%" }, Case { "-25.5", KeyPress::rightKey, "-26%" },
                                  Case { "-100", KeyPress::leftKey, "-100%" } })
    {
        type (speed, from);
        EXPECT_TRUE (speed.keyPressed (KeyPress (key)));
        EXPECT_EQ (shownText (speed), to) << from << " and key " << key;
    }

    type (speed, "50");
    // Shift with an arrow and a plain letter are both left unhandled and change nothing.
    EXPECT_FALSE (speed.keyPressed (KeyPress (KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (speed.keyPressed (KeyPress ('a')));
    EXPECT_EQ (shownText (speed), "50%");
}

TEST_F (SliderView, SpeedEditorShowsTheWholeValue)
{
    for (const char* typed : { "105.946", "-25.174", "-100", "87.5", "400" })
    {
        type (speed, typed);
        speed.showTextBox();
        const auto* editor = textBoxOf (speed).getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), shownText (speed));

        // All characters must lie inside the editor and end before its right border, so no digit
        // is cut off.
        const auto text = editor->getTextBounds ({ 0, editor->getTotalNumChars() }).getBounds();
        EXPECT_GE (text.getX(), 0) << typed;
        EXPECT_LE (text.getRight(), editor->getWidth() - editor->getBorder().getRight()) << typed;
        speed.hideTextBox (true);
    }
}

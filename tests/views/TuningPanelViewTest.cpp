/*
 * Checks a TuningPanel through its setters and its child controls. The fixture sizes the panel to
 * its declared minimum, records each fine-tune callback value and counts tune-to-440 calls. It
 * finds controls by their type and their order among the panel's direct children. The tests cover
 * the measurement text and whether it can be tuned to, how the fine-tune slider parses, clamps and
 * formats cents, and whether the key line fits.
 */
#include "TuningPanel.h"
#include "ViewTestSupport.h"

#include <vector>

using namespace view_test;

namespace
{
class TuningPanelView : public GuiTest
{
protected:
    void SetUp() override
    {
        // At the minimum size, every fits() check proves that the text fits where the panel has
        // the least room.
        panel.setSize (TuningPanel::minimumWidth, TuningPanel::minimumHeight);
        // Recording the callbacks in the fixture lets a test tell changes the user made from
        // changes the program made.
        panel.onFineTuneChanged = [this] (double cents) { changes.push_back (cents); };
        panel.onTuneTo440 = [this] { ++tunes; };
    }

    // Collects the panel's direct children that cast to Type, in child order, and returns the one
    // at index. at() throws std::out_of_range if there are too few, so a missing control fails the
    // test.
    template <typename Type>
    Type& child (int index)
    {
        std::vector<Type*> found;
        for (auto* c : panel.getChildren())
            if (auto* typed = dynamic_cast<Type*> (c))
                found.push_back (typed);
        return *found.at ((size_t) index);
    }

    // Children in their order: the measurement, the fine tune's caption, the key; the button; the fine tune.
    juce::Label& measured() { return child<juce::Label> (0); }
    // Index 2, because the fine tune's caption is label 1 between the measurement and the key.
    juce::Label& key() { return child<juce::Label> (2); }
    juce::Button& tuneButton() { return child<juce::Button> (0); }
    juce::Slider& fine() { return child<juce::Slider> (0); }

    TuningPanel panel;
    std::vector<double> changes;
    int tunes = 0;
};
} // namespace

TEST_F (TuningPanelView, TheMeasurementReadsInWholeCentsAndOnlyANumberCanBeTunedTo)
{
    // No cents and not measured shows an empty label. Measured but with no cents reads "tuning
    // unclear", and neither case is tunable.
    struct Case
    {
        std::optional<double> cents;
        bool measured;
        const char* text;
        bool tunable;
    };
    // Rounding to whole cents: -23.4 gives -23, and 16.6 gives +17 with an explicit plus. 0.2
    // gives an unsigned 0, and -0.7 gives -1 with the singular "cent".
    for (const auto& c : { Case { std::nullopt, false, "", false }, Case { std::nullopt, true, "tuning unclear", false },
                           Case { -23.4, true, "-23 cents", true }, Case { 16.6, true, "+17 cents", true },
                           Case { 0.2, true, "0 cents", true }, Case { -0.7, true, "-1 cent", true } })
    {
        SCOPED_TRACE (c.text);
        panel.setMeasured (c.cents, c.measured);
        EXPECT_EQ (measured().getText(), c.text);
        EXPECT_TRUE (fits (measured()));
        EXPECT_EQ (tuneButton().isEnabled(), c.tunable);
    }

    // The last case (-0.7) left the button enabled. triggerClick is delivered through the message
    // loop, so the count is awaited rather than read at once.
    tuneButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return tunes == 1; }));
}

TEST_F (TuningPanelView, TheFineTuneIsTypedInCentsWithinFiftyAndSetWithoutACallback)
{
    panel.setFineTune (12.0);
    EXPECT_EQ (panel.fineTune(), 12.0);
    EXPECT_TRUE (changes.empty()) << "set by the program: no callback";

    // The slider's range clamps parsed values: "80" lands on 50, and "-75 ct" is read with its
    // suffix and lands on -50.
    for (const auto& [typed, cents] : { std::pair { "-23.4", -23.4 }, { "80", 50.0 }, { "-75 ct", -50.0 }, { "0", 0.0 } })
    {
        SCOPED_TRACE (typed);
        // Synchronous notification makes the callback run before the checks below read changes.
        fine().setValue (fine().getValueFromText (typed), juce::sendNotificationSync);
        EXPECT_NEAR (panel.fineTune(), cents, 1e-9);
        ASSERT_FALSE (changes.empty());
        EXPECT_NEAR (changes.back(), cents, 1e-9);
    }
    // A double-click resets the fine tune to zero cents.
    EXPECT_TRUE (fine().isDoubleClickReturnEnabled());
    EXPECT_EQ (fine().getDoubleClickReturnValue(), 0.0);
}

// "tune to 440" on a recording a few hundredths of a cent flat sets such a fine tune: it reads as
// zero, with no sign.
TEST_F (TuningPanelView, TheFineTuneReadsToATenthAndZeroHasNoSign)
{
    // Each value rounds to a tenth. -0.04 and -0.0 must not show a minus sign, while -0.06 rounds
    // to -0.1 and keeps its sign.
    for (const auto& [cents, text] : { std::pair { -0.04, "0.0 ct" }, { -0.0, "0.0 ct" }, { 0.04, "0.0 ct" }, { -0.06, "-0.1 ct" },
                                       { 12.34, "12.3 ct" }, { -50.0, "-50.0 ct" } })
    {
        SCOPED_TRACE (cents);
        panel.setFineTune (cents);
        EXPECT_EQ (fine().getTextFromValue (cents), text);
        // Reading the slider's stored value checks that setFineTune stored something that formats
        // the same as the value given.
        EXPECT_EQ (fine().getTextFromValue (fine().getValue()), text);
    }
}

TEST_F (TuningPanelView, TheKeyLineShowsWhatItIsGiven)
{
    panel.setKeyText ("D minor -> E minor at +2");
    EXPECT_EQ (key().getText(), "D minor -> E minor at +2");
    EXPECT_TRUE (fits (key()));
}

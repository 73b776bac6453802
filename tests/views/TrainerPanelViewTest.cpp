/*
 * Checks the trainer panel's four numeric settings, its toggle button and its status line. The
 * fixture starts from settings 60, 2.5, 3 and 100, shown under the captions start %, step %, every
 * and target %. It records each onSettingsChanged and onToggle call. setSettings and setOn are
 * expected to update the panel without calling back, while a typed field or a click reports the
 * whole new settings or state.
 */
#include "TrainerPanel.h"
#include "ViewTestSupport.h"

#include <vector>

using namespace view_test;

namespace
{
class TrainerPanelView : public GuiTest
{
protected:
    void SetUp() override
    {
        panel.setSize (TrainerPanel::minimumWidth, TrainerPanel::minimumHeight);
        panel.setSettings (sixtyToHundred);
        panel.onSettingsChanged = [this] (const TrainerPanel::Settings& s) { changes.push_back (s); };
        panel.onToggle = [this] (bool on) { toggles.push_back (on); };
    }

    template <typename Type>
    std::vector<Type*> children()
    {
        // Walks the children afresh on each call and keeps those of Type in child order; the
        // accessors below index into this result.
        std::vector<Type*> found;
        for (auto* child : panel.getChildren())
            if (auto* typed = dynamic_cast<Type*> (child))
                found.push_back (typed);
        return found;
    }

    // Children in their order: the button, each field's caption then the field, the status line.
    juce::Label& caption (int i) { return *children<juce::Label>()[(size_t) (2 * i)]; }
    juce::Label& field (int i) { return *children<juce::Label>()[(size_t) (2 * i + 1)]; }
    juce::Label& status() { return *children<juce::Label>()[8]; }
    juce::Button& button() { return *children<juce::Button>()[0]; }

    const TrainerPanel::Settings sixtyToHundred { 60.0, 2.5, 3, 100.0 };
    TrainerPanel panel;
    std::vector<TrainerPanel::Settings> changes;
    std::vector<bool> toggles;
};
} // namespace

TEST_F (TrainerPanelView, SettingsComeBackAsSetAndShowUnderTheirCaptions)
{
    EXPECT_TRUE (panel.settings() == sixtyToHundred);

    const char* captions[] = { "start %", "step %", "every", "target %" };
    const char* values[] = { "60", "2.5", "3", "100" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (caption (i).getText(), captions[i]);
        EXPECT_EQ (field (i).getText(), values[i]);
        EXPECT_TRUE (fits (caption (i))) << captions[i];
    }

    // A wider value still fits, and settings set from outside report no change.
    panel.setSettings ({ 112.75, 10.0, 250, 37.5 });
    EXPECT_EQ (field (0).getText(), "112.75");
    EXPECT_TRUE (fits (field (0)));
    EXPECT_TRUE (changes.empty());
}

TEST_F (TrainerPanelView, ATypedNumberChangesItsSettingAndNothingElse)
{
    typeInto (field (0), "65");
    typeInto (field (2), " 4 ");
    typeInto (field (3), "90.5");
    // Escape drops the typed 7, so three changes arrive, each one the full settings with one value
    // replaced on top of the earlier changes.
    typeInto (field (1), "7", juce::KeyPress::escapeKey);

    ASSERT_EQ (changes.size(), 3u);
    EXPECT_TRUE (changes[0] == (TrainerPanel::Settings { 65.0, 2.5, 3, 100.0 }));
    EXPECT_TRUE (changes[1] == (TrainerPanel::Settings { 65.0, 2.5, 4, 100.0 }));
    EXPECT_TRUE (changes[2] == (TrainerPanel::Settings { 65.0, 2.5, 4, 90.5 }));
    EXPECT_TRUE (panel.settings() == changes.back());
    EXPECT_EQ (field (1).getText(), "2.5");
}

TEST_F (TrainerPanelView, ANonNumberIsRefusedAndTheOldValueShown)
{
    struct Case { int field; const char* typed; const char* shown; };
    // Negatives, malformed decimals, blanks, a fraction in the whole-number every field, and
    // targets of 1e9 or eight digits are all refused, each leaving the old text in place.
    for (auto [index, typed, shown] : { Case { 0, "abc", "60" }, Case { 0, "-5", "60" }, Case { 0, "1.2.3", "60" },
                                        Case { 0, ".", "60" }, Case { 0, "   ", "60" }, Case { 2, "2.5", "3" },
                                        Case { 3, "1e9", "100" }, Case { 3, "12345678", "100" } })
    {
        typeInto (field (index), typed);
        EXPECT_EQ (field (index).getText(), shown) << typed;
    }

    EXPECT_TRUE (changes.empty());
    EXPECT_TRUE (panel.settings() == sixtyToHundred);

    // Only digits (and a point, but in "every") get into the editor in the first place.
    for (auto [index, typed, kept] : { std::tuple { 0, "7a.5-", "7.5" }, std::tuple { 2, "1.5x", "15" } })
    {
        field (index).showEditor();
        auto* editor = field (index).getCurrentTextEditor();
        editor->setText ({}, false);
        // Inserted text passes through the editor's input filter, so refused characters are
        // dropped as they arrive.
        editor->insertTextAtCaret (typed);
        EXPECT_EQ (editor->getText(), kept);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpUntil ([&] { return ! field (index).isBeingEdited(); }));
    }
}

TEST_F (TrainerPanelView, TheButtonTogglesAndSetOnDoesNotCallBack)
{
    panel.setOn (true);
    EXPECT_TRUE (panel.isOn());
    EXPECT_TRUE (toggles.empty());

    // A triggered click is delivered through the message loop, hence pumping until the callback
    // has run.
    button().triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return ! toggles.empty(); }));
    button().triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return toggles.size() == 2; }));

    // Starting from on, the first click turns the panel off and the second turns it back on.
    EXPECT_EQ (toggles, (std::vector<bool> { false, true }));
    EXPECT_TRUE (panel.isOn());
    EXPECT_EQ (focusTaker (panel), nullptr) << "space would press the button";
}

TEST_F (TrainerPanelView, AProblemShowsInTheWarningColourUntilTheNextStatus)
{
    panel.setStatus ("repeat 3 of 10 · 65 %");
    const auto normal = status().findColour (juce::Label::textColourId);
    EXPECT_TRUE (fits (status()));

    // showProblem replaces the status text and colours it differently; the next setStatus restores
    // the normal colour.
    panel.showProblem ("the step never reaches the target");
    EXPECT_EQ (status().getText(), "the step never reaches the target");
    EXPECT_NE (status().findColour (juce::Label::textColourId), normal);

    panel.setStatus ("repeat 4 of 10 · 65 %");
    EXPECT_EQ (status().findColour (juce::Label::textColourId), normal);
}

// What a musician presses, through the window: keys handed to the window's peer as the desktop
// hands them, the state read back from the session, the player and the views.

#include "AppFixture.h"

#include <functional>

using namespace app_test;

namespace
{
class AppKeys : public AppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
        component->addToDesktop (0);
        component->setVisible (true);
    }

    void TearDown() override { component->removeFromDesktop(); }

    void send (const juce::KeyPress& key) { component->getPeer()->handleKeyPress (key); }
    void send (juce::juce_wchar character) { send (juce::KeyPress (character, 0, character)); }
    void send (int code, int mods) { send (juce::KeyPress (code, juce::ModifierKeys (mods), 0)); }

    // Kept as a loop, through the keys.
    void keep (juce::int64 from, juce::int64 to)
    {
        ui->markRegion (from, to);
        send ('m');
    }

    std::vector<std::pair<juce::int64, juce::int64>> keptLoops() const
    {
        std::vector<std::pair<juce::int64, juce::int64>> spans;
        for (const auto& loop : ui->loops.loops())
            spans.emplace_back (loop.start, loop.end);
        return spans;
    }

    // What the loop list shows in a row: the number and the name.
    juce::String shownRow (int row)
    {
        std::vector<juce::Component*> rows;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
            for (auto* child : parent.getChildren())
                if (child->getComponentID() == "key")
                    rows.push_back (&parent);
                else
                    collect (*child);
        };
        collect (ui->loopList);
        if (row >= (int) rows.size())
            return {};
        const auto text = [&] (const char* id) {
            auto* label = dynamic_cast<juce::Label*> (WindowUnderTest::search (*rows[(size_t) row], id));
            return label != nullptr ? label->getText() : juce::String ("?");
        };
        return text ("key") + " " + text ("name");
    }

    static constexpr int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    // The key list "?" opened, once it is on the screen.
    static KeyList* shownKeyList()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                for (auto* child : box->getChildren())
                    if (auto* list = dynamic_cast<KeyList*> (child))
                        return list;
        return nullptr;
    }

    static juce::ListBox& rowsOf (KeyList& list) { return *dynamic_cast<juce::ListBox*> (list.getChildComponent (0)); }

    // The row of the key list that does `name`, as it reads: "L: loop on or off".
    static int rowOf (KeyList& list, const juce::String& name)
    {
        for (int row = 0; row < rowsOf (list).getModel()->getNumRows(); ++row)
            if (rowsOf (list).getModel()->getNameForRow (row).endsWith (": " + name))
                return row;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }

    static juce::String rowText (KeyList& list, const juce::String& name)
    {
        return rowsOf (list).getModel()->getNameForRow (rowOf (list, name));
    }

    // A point of the row: on its key cap, or in its MIDI column.
    static juce::Point<int> rowPoint (KeyList& list, const juce::String& name, bool onTheKey)
    {
        const auto area = rowsOf (list).getRowPosition (rowOf (list, name), false) + rowsOf (list).getPosition();
        return { onTheKey ? area.getX() + 10 : area.getRight() - 10, area.getCentreY() };
    }
};
} // namespace

// Loops kept out of the file's order are numbered by their place; the number shown beside a loop
// is the number whose key plays it, from its start, shown whole.
TEST_F (AppKeys, ALoopsKeyIsTheNumberShownAndPlaysItWhole)
{
    keep (50000, 70000);
    keep (10000, 20000);
    keep (30000, 40000);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (shownRow (row), juce::String (row + 1) + " loop " + juce::String (row + 1));

    send ('2');
    EXPECT_EQ (ui->loops.activeIndex(), 1);
    EXPECT_TRUE (ui->player.isActive()) << "the key plays the loop";
    EXPECT_EQ (ui->playButton.getToggleState(), true);
    renderBlock();
    EXPECT_EQ (ui->player.regionStart.load(), 30000);
    EXPECT_EQ (ui->player.regionEnd.load(), 40000);
    // The position read so far, the engines' read-ahead included.
    EXPECT_GE (ui->player.playPosition.load(), 30000);
    EXPECT_LT (ui->player.playPosition.load(), 30000 + 8192) << "from its start";
    const auto& view = ui->waveform.viewport();
    EXPECT_TRUE (view.isVisible (30000) && view.isVisible (39999)) << "shown whole";
    EXPECT_LT (view.visibleFrames(), 20000.0) << "and large";

    send ('3');
    renderBlock();
    EXPECT_EQ (ui->player.regionStart.load(), 50000) << "playing, another key moves to its loop";
    EXPECT_GE (ui->player.playPosition.load(), 50000);
}

// Moving by a length, halving and doubling make a new region: the kept loop stays, and M keeps
// the new one. Nudging refines the loop; every change of the kept loops can be undone and redone.
TEST_F (AppKeys, NewRegionsLeaveTheKeptLoopAndChangesOfLoopsCanBeUndone)
{
    for (const auto& [what, key] : { std::pair { "page down", juce::KeyPress (juce::KeyPress::pageDownKey) },
                                     std::pair { "page up", juce::KeyPress (juce::KeyPress::pageUpKey) },
                                     std::pair { "halve", juce::KeyPress ('h', 0, 'h') },
                                     std::pair { "double", juce::KeyPress ('d', 0, 'd') } })
    {
        SCOPED_TRACE (what);
        while (! ui->loops.loops().empty())
            ui->session.removeLoop (0);
        keep (30000, 40000);
        send (key);
        EXPECT_EQ (keptLoops(), (std::vector<std::pair<juce::int64, juce::int64>> { { 30000, 40000 } }));
        EXPECT_EQ (ui->loops.activeIndex(), -1);
        EXPECT_NE (ui->player.regionStart.load() * 100000 + ui->player.regionEnd.load(), 30000LL * 100000 + 40000);
        send ('m');
        EXPECT_EQ (ui->loops.loops().size(), 2u) << "M keeps the new region";
    }

    while (! ui->loops.loops().empty())
        ui->session.removeLoop (0);
    keep (10000, 20000);
    send (juce::KeyPress::rightKey, 0);
    send (juce::KeyPress::rightKey, 0);
    EXPECT_EQ (keptLoops()[0].first, 10960) << "nudging refines the loop";
    send ('z', ctrl);
    EXPECT_EQ (keptLoops()[0].first, 10000) << "a run of nudges is undone at once";
    EXPECT_EQ (ui->player.regionStart.load(), 10000) << "the region follows its loop";
    send ('z', ctrl | shift);
    EXPECT_EQ (keptLoops()[0].first, 10960);

    send (juce::KeyPress::deleteKey, 0);
    EXPECT_TRUE (ui->loops.loops().empty());
    send ('z', ctrl);
    EXPECT_EQ (keptLoops(), (std::vector<std::pair<juce::int64, juce::int64>> { { 10960, 20000 } })) << "a deleted loop comes back";
    send ('y', ctrl);
    EXPECT_TRUE (ui->loops.loops().empty());
    send ('z', ctrl);
    send ('z', ctrl);
    send ('z', ctrl);
    EXPECT_EQ (keptLoops(), (std::vector<std::pair<juce::int64, juce::int64>> {})) << "back to before it was kept";
}

// A file opened for the first time starts at the default sound; the practice habits carry over;
// a file that has a memory gets its own settings back.
TEST_F (AppKeys, AFileOpenedForTheFirstTimeStartsAtTheDefaults)
{
    const auto first = ui->session.state().file;
    send ('u');
    send ('u');
    send (juce::KeyPress::downKey, 0);
    send ('n');
    click (ui->bButton);
    send ('u');
    ui->mixSlider.setValue (0.4, juce::sendNotificationSync);
    ui->trainerPanel.onSettingsChanged ({ 60.0, 5.0, 3, 90.0 });
    click (ui->loopButton); // off
    click (ui->fineButton); // classic
    ui->session.rememberIfSettled (0, true);

    load (wavFile ("second.wav", 2, 48000));
    const auto& state = ui->session.state();
    EXPECT_EQ (state.sound.configurations[0], SoundSettings::Configuration {});
    EXPECT_EQ (state.sound.configurations[1], SoundSettings::Configuration {});
    EXPECT_EQ (state.sound.speedPercent, 100.0);
    EXPECT_EQ (state.sound.mix, 0.0);
    EXPECT_EQ (state.selected, 0);
    EXPECT_FALSE (state.naturalise);
    EXPECT_EQ (ui->pitchSlider.getValue(), 0.0);
    EXPECT_EQ (ui->speedSlider.getValue(), 100.0);
    EXPECT_TRUE (ui->aButton.getToggleState());
    EXPECT_EQ (ui->player.speedPercent.load(), 100.0f);
    EXPECT_EQ (ui->player.pitchB.load(), 0.0f);
    EXPECT_EQ (state.trainer.startPercent, 60.0) << "habits carry over";
    EXPECT_FALSE (state.looping);
    EXPECT_EQ (state.engineMode, EngineMode::classic);

    load (first);
    EXPECT_EQ (ui->session.state().sound.configurations[0].pitch, 2.0) << "its own settings back";
    EXPECT_EQ (ui->session.state().sound.speedPercent, 95.0);
    EXPECT_EQ (ui->session.state().sound.mix, 0.4);
}

// Keys of one's own: in the key list "?", a click on a key and the key pressed next make it the
// command's key, in the window and its tooltips, at the next start too; "default keys" brings the
// table's back.
TEST_F (AppKeys, AKeyChosenInTheKeyListRunsItsCommandFromThenOn)
{
    send ('?');
    ASSERT_TRUE (pumpUntil ([] { return shownKeyList() != nullptr; }));
    auto* list = shownKeyList();
    clickThroughPeer (*list, rowPoint (*list, "loop on or off", true));
    EXPECT_EQ (rowText (*list, "loop on or off"), "press a key: loop on or off");
    list->getPeer()->handleKeyPress (juce::KeyPress ('k', 0, 'k'));
    EXPECT_EQ (rowText (*list, "loop on or off"), "K: loop on or off");
    list->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, 0, 0));
    ASSERT_TRUE (pumpUntil ([] { return shownKeyList() == nullptr; })) << "ESCAPE closes the list when no key is awaited";

    const bool looping = ui->session.state().looping;
    send ('l');
    EXPECT_EQ (ui->session.state().looping, looping) << "L is no key of the loop's now";
    send ('k');
    EXPECT_NE (ui->session.state().looping, looping);
    EXPECT_EQ (ui->loopButton.getTooltip(), "Loop the sample [K]");

    component->removeFromDesktop();
    destroy();
    build();
    component->addToDesktop (0);
    const bool loopingAtTheStart = ui->session.state().looping;
    send ('k');
    EXPECT_NE (ui->session.state().looping, loopingAtTheStart) << "the key is kept";

    send ('?');
    ASSERT_TRUE (pumpUntil ([] { return shownKeyList() != nullptr; }));
    list = shownKeyList();
    click (WindowUnderTest::find<juce::TextButton> (*list, "default keys"));
    list->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, 0, 0));
    ASSERT_TRUE (pumpUntil ([] { return shownKeyList() == nullptr; }));
    send ('l');
    EXPECT_EQ (ui->session.state().looping, loopingAtTheStart);
    EXPECT_EQ (ui->loopButton.getTooltip(), "Loop the sample [L]");
}

/*
 * Drives LoopList only through its public callbacks and its child components. Rows live in a
 * ListBox at child 0, and each row holds labels with the IDs "key", "name" and "span" plus a
 * "remove" button. The fixture records every onSelect, onRename and onRemove call, so tests check
 * what the list reports rather than its inner state. setLoops takes the loops, an active index and
 * a frame rate. The tests cover row text, highlighting, clicks, keyboard focus, name editing, and
 * what repopulating does to an open editor.
 */
#include "LoopList.h"
#include "ViewTestSupport.h"

#include <vector>

using namespace view_test;

namespace
{
class LoopListView : public GuiTest
{
protected:
    void SetUp() override
    {
        // Twelve rows of height leave room for all ten loops, so every row has a component; row()
        // throws for any row that is not on screen.
        list.setSize (LoopList::minimumWidth, 12 * LoopList::rowHeight);
        list.onSelect = [this] (int index) { selected.push_back (index); };
        list.onRename = [this] (int index, const juce::String& name) { renamed.emplace_back (index, name); };
        list.onRemove = [this] (int index) { removed.push_back (index); };
    }

    // Ten loops at 1 kHz, so that frames read as milliseconds: loop i spans i to i + 1.5 seconds.
    static std::vector<NamedLoop> tenLoops()
    {
        std::vector<NamedLoop> loops;
        for (int i = 0; i < 10; ++i)
            loops.push_back ({ "loop " + juce::String (i), i * 1000, i * 1000 + 1500 });
        return loops;
    }

    juce::Component& row (int index)
    {
        // getComponentForRowNumber can return null for a row it has not created. Throwing here
        // fails the test instead of dereferencing null.
        auto* listBox = dynamic_cast<juce::ListBox*> (list.getChildComponent (0));
        auto* component = listBox != nullptr ? listBox->getComponentForRowNumber (index) : nullptr;
        if (component == nullptr)
            throw std::logic_error ("row not on screen");
        return *component;
    }

    // Both helpers dereference findChildWithID's result, and a reference dynamic_cast throws
    // std::bad_cast if the child has a different type.
    juce::Label& text (int index, const char* id) { return dynamic_cast<juce::Label&> (*row (index).findChildWithID (id)); }
    juce::Button& removeButton (int index) { return dynamic_cast<juce::Button&> (*row (index).findChildWithID ("remove")); }

    void click (int index)
    {
        auto& target = row (index);
        // A synthetic single click with no modifiers, at (5, 5) inside the row. It is sent
        // straight to the row component rather than routed through the desktop.
        target.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f,
                                            0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(),
                                            { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    }

    LoopList list;
    std::vector<int> selected, removed;
    std::vector<std::pair<int, juce::String>> renamed;
};
} // namespace

TEST_F (LoopListView, RowsShowTheSelectingKeyTheNameAndTheSpan)
{
    list.setLoops (tenLoops(), 3, 1000.0);

    struct Case { int row; const char* key; const char* name; const char* span; };
    // Rows 0 to 8 show keys "1" to "9", while row 9 shows an empty key. Spans read
    // minutes:seconds.milliseconds, so frames 8000 to 9500 show as "0:08.000 - 0:09.500".
    for (auto [index, key, name, span] : { Case { 0, "1", "loop 0", "0:00.000 - 0:01.500" }, Case { 8, "9", "loop 8", "0:08.000 - 0:09.500" },
                                           Case { 9, "", "loop 9", "0:09.000 - 0:10.500" } })
    {
        EXPECT_EQ (text (index, "key").getText(), key);
        EXPECT_EQ (text (index, "name").getText(), name);
        EXPECT_EQ (text (index, "span").getText(), span);
    }

    // The active row is drawn apart from the rest: a highlighted row and a plain one differ.
    const auto active = render (row (3)), plain = render (row (4));
    // Both rows are sampled at the middle of their second pixel row, where the highlight must
    // change the colour.
    EXPECT_NE (active.getPixelAt (active.getWidth() / 2, 2), plain.getPixelAt (plain.getWidth() / 2, 2));

    // At the narrowest documented width a long span still fits beside the key and the button.
    list.setLoops ({ { "a long loop name", 3'599'999, 3'600'000 } }, 0, 1000.0);
    // 3,599,999 frames at 1000 per second is 59 min 59.999 s, which makes the widest span text
    // this format produces below an hour of hours.
    EXPECT_EQ (text (0, "span").getText(), "59:59.999 - 60:00.000");
    EXPECT_TRUE (fits (text (0, "span")));
    EXPECT_TRUE (fits (text (0, "key")));
    EXPECT_GE (text (0, "name").getWidth(), 60);
}

TEST_F (LoopListView, ClicksSelectAndRemoveTheirRowsLoop)
{
    list.setLoops (tenLoops(), -1, 1000.0);

    click (2);
    click (7);
    removeButton (5).triggerClick();
    // The remove callback may arrive through the message loop, so the loop is pumped until it
    // fires.
    EXPECT_TRUE (pumpUntil ([this] { return ! removed.empty(); }));

    // Clicking the remove button does not count as selecting its row: only the two row clicks
    // appear in selected.
    EXPECT_EQ (selected, (std::vector<int> { 2, 7 }));
    EXPECT_EQ (removed, (std::vector<int> { 5 }));
}

TEST_F (LoopListView, NothingInItTakesTheKeyboardFocus)
{
    list.setLoops (tenLoops(), 0, 1000.0);
    const auto* taker = focusTaker (list);
    // focusTaker comes from the support header; null means no child of the list accepts keyboard
    // focus.
    EXPECT_EQ (taker, nullptr) << "taken by " << (taker != nullptr ? typeid (*taker).name() : "");
}

TEST_F (LoopListView, ReturnCommitsAChangedNameAndEverythingElseKeepsTheOldOne)
{
    list.setLoops (tenLoops(), 0, 1000.0);

    // Four typed cases follow. "  verse  " is trimmed and reported as "verse". Escape discards
    // "chorus". Retyping "loop 3" is unchanged, so no rename is reported. All-blank text is not
    // reported either.
    typeInto (text (1, "name"), "  verse  ");
    typeInto (text (2, "name"), "chorus", juce::KeyPress::escapeKey);
    typeInto (text (3, "name"), "loop 3");
    typeInto (text (4, "name"), "   ");

    // Focus leaving the editor commits like Return: a change is kept, no change is no call.
    for (auto [index, typed] : { std::pair { 5, "bridge" }, std::pair { 6, "loop 6" } })
    {
        auto& name = text (index, "name");
        name.showEditor();
        name.getCurrentTextEditor()->setText (typed, false);
        // focusLost is called directly to imitate focus leaving the editor without moving real
        // keyboard focus.
        name.getCurrentTextEditor()->focusLost (juce::Component::focusChangedDirectly);
        EXPECT_TRUE (pumpUntil ([&name] { return ! name.isBeingEdited(); }));
    }

    // Only the trimmed change on row 1 and the focus-loss change on row 5 are reported, in that
    // order.
    EXPECT_EQ (renamed, (std::vector<std::pair<int, juce::String>> { { 1, "verse" }, { 5, "bridge" } }));
    // Until the application sets the loops again, every row shows the name it was given.
    for (int index : { 1, 2, 4, 5 })
        EXPECT_EQ (text (index, "name").getText(), "loop " + juce::String (index));
}

TEST_F (LoopListView, NewLoopsCloseANameEditorOnlyWhenItsLoopIsGone)
{
    list.setLoops (tenLoops(), 0, 1000.0);
    auto& fourth = text (3, "name");
    fourth.showEditor();

    // The same loops with only the active index moved from 0 to 2 must leave row 3's editor open.
    list.setLoops (tenLoops(), 2, 1000.0);
    EXPECT_TRUE (fourth.isBeingEdited()) << "only the active loop moved";

    // With a single loop, row 3 no longer exists, so its editor closes and its label is hidden.
    list.setLoops ({ { "only", 0, 10 } }, 0, 1000.0);
    EXPECT_FALSE (fourth.isBeingEdited());
    EXPECT_FALSE (text (3, "name").isVisible());

    text (0, "name").showEditor();
    // Closing an editor because its loop is gone reports nothing, so renamed stays empty even for
    // row 0, which was being edited.
    list.setLoops ({}, -1, 1000.0);
    EXPECT_TRUE (renamed.empty());
}

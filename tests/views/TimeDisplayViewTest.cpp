/*
 * Checks the five-field time display: position, start, end, length and file, each a caption label
 * followed by a value label. The fixture sets times in frames at 1000 frames per second, so one
 * frame is one millisecond. It records each edge committed through onEdgeTyped as a pair of
 * whether it is the end and its seconds. Only the start and end values accept typing. A commit
 * goes to the application without changing the shown value, refused text is marked for a while,
 * and new times leave a field that is being edited alone.
 */
#include "TimeDisplay.h"
#include "ViewTestSupport.h"

#include <vector>

using namespace view_test;

namespace
{
class TimeDisplayView : public GuiTest
{
protected:
    void SetUp() override
    {
        display.setSize (TimeDisplay::minimumWidth, TimeDisplay::minimumHeight);
        display.onEdgeTyped = [this] (bool isEnd, double seconds) { typed.emplace_back (isEnd, seconds); };
        // position 1:02.5, region 0:10.000 to 1:40.250, file 62:00.000 at 1 kHz
        display.setTimes (62'500, 10'000, 100'250, 3'720'000, 1000.0);
    }

    // Children in their order: each field's caption, then its value.
    juce::Label& label (int index) { return dynamic_cast<juce::Label&> (*display.getChildComponent (index)); }
    juce::Label& caption (int field) { return label (2 * field); }
    juce::Label& value (int field) { return label (2 * field + 1); }

    TimeDisplay display;
    std::vector<std::pair<bool, double>> typed;
};

constexpr int startField = 1, endField = 2;
} // namespace

TEST_F (TimeDisplayView, ShowsEachTimeUnderItsCaptionWithoutClipping)
{
    const char* captions[] = { "position", "start", "end", "length", "file" };
    // Length is end minus start: 100250 minus 10000 is 90250 ms, shown as 1:30.250.
    const char* values[] = { "1:02.500", "0:10.000", "1:40.250", "1:30.250", "62:00.000" };
    for (int field = 0; field < 5; ++field)
    {
        EXPECT_EQ (caption (field).getText(), captions[field]);
        EXPECT_EQ (value (field).getText(), values[field]);
        EXPECT_TRUE (fits (caption (field))) << captions[field];
        EXPECT_TRUE (fits (value (field))) << values[field];
    }

    // An end before the start is no negative length.
    display.setTimes (0, 5'000, 4'000, 3'720'000, 1000.0);
    EXPECT_EQ (value (3).getText(), "0:00.000");
}

TEST_F (TimeDisplayView, CommittedTimesReachTheApplicationAndTheFieldsKeepTheirValues)
{
    typeInto (value (startField), " 0:12.5 ");
    typeInto (value (endField), "95");
    // Ended with Escape, so this entry is expected never to reach onEdgeTyped.
    typeInto (value (endField), "1:20", juce::KeyPress::escapeKey);

    // Surrounding spaces are trimmed, and a bare 95 is read as seconds.
    EXPECT_EQ (typed, (std::vector<std::pair<bool, double>> { { false, 12.5 }, { true, 95.0 } }));
    // Until the application moves the edges.
    EXPECT_EQ (value (startField).getText(), "0:10.000");
    EXPECT_EQ (value (endField).getText(), "1:40.250");
}

TEST_F (TimeDisplayView, RefusedTextShowsTheValueAgainMarked)
{
    const auto colour = value (startField).findColour (juce::Label::textColourId);

    // Letters, a negative, seconds of 60 or more, and an out-of-range hours form are each refused.
    for (auto text : { "abc", "-3", "1:75", "99:99:99" })
    {
        typeInto (value (startField), text);
        EXPECT_EQ (value (startField).getText(), "0:10.000") << text;
    }

    EXPECT_TRUE (typed.empty());
    // The marking is temporary: pumpUntil is expected to see the original colour return.
    EXPECT_NE (value (startField).findColour (juce::Label::textColourId), colour);
    EXPECT_TRUE (pumpUntil ([&] { return value (startField).findColour (juce::Label::textColourId) == colour; }));
}

TEST_F (TimeDisplayView, NewTimesPassAFieldBeingTypedInto)
{
    value (endField).showEditor();
    value (endField).getCurrentTextEditor()->setText ("1:3", false);

    // Position, start and end all change while the end is being typed into.
    display.setTimes (70'000, 11'000, 101'000, 3'720'000, 1000.0);

    ASSERT_TRUE (value (endField).isBeingEdited());
    EXPECT_EQ (value (endField).getCurrentTextEditor()->getText(), "1:3");
    EXPECT_EQ (value (0).getText(), "1:10.000");
    EXPECT_EQ (value (startField).getText(), "0:11.000");

    // Dropping the typing shows the latest end, not the one from before it.
    value (endField).getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([this] { return value (endField).getText() == "1:41.000"; }));
    EXPECT_FALSE (value (endField).isBeingEdited());
}

TEST_F (TimeDisplayView, OnlyTheEdgesAreEditableAndNoFieldTakesTheFocus)
{
    for (int field = 0; field < 5; ++field)
        EXPECT_EQ (value (field).isEditable(), field == startField || field == endField) << field;

    EXPECT_EQ (focusTaker (display), nullptr);
}

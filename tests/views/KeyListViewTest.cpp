/*
 * Checks KeyList, a component that lists keyboard shortcuts from the key/action pairs given to its
 * constructor. Each pair becomes a ListBox row named "key: action". The component sizes itself to
 * idealWidth and idealHeight, and each row adds one rowHeight. A render at the ideal size shows
 * that no row's text reaches the right margin.
 */
#include "KeyList.h"
#include "ViewTestSupport.h"

using namespace view_test;

namespace
{
using Keys = std::vector<std::pair<juce::String, juce::String>>;

juce::ListBoxModel& modelOf (KeyList& keys)
{
    // Assumes the ListBox is child 0; the reference dynamic_cast throws std::bad_cast if it is
    // not.
    return *dynamic_cast<juce::ListBox&> (*keys.getChildComponent (0)).getModel();
}
} // namespace

TEST (KeyListView, EveryShortcutIsARowNamedByItsKeyAndAction)
{
    // The GUI initialiser keeps the message manager and desktop alive while the components exist.
    const juce::ScopedJuceInitialiser_GUI gui;
    KeyList keys ({ { "Space", "play / stop" }, { "M", "keep the region as a loop" }, { "1 ... 9", "select a loop" } });

    auto& model = modelOf (keys);
    ASSERT_EQ (model.getNumRows(), 3);
    EXPECT_EQ (model.getNameForRow (0), "Space: play / stop");
    EXPECT_EQ (model.getNameForRow (2), "1 ... 9: select a loop");
    EXPECT_EQ (keys.getWidth(), keys.idealWidth());
    EXPECT_EQ (keys.getHeight(), keys.idealHeight());
}

TEST (KeyListView, IdealSizeGrowsWithTheRowsAndTheLongestAction)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    KeyList none (Keys {}), one (Keys { { "T", "trainer" } }),
        two (Keys { { "T", "trainer" }, { "?", "show these keys and what each of them does in this window, with MIDI" } });

    EXPECT_EQ (one.idealHeight() - none.idealHeight(), KeyList::rowHeight);
    EXPECT_EQ (two.idealHeight() - one.idealHeight(), KeyList::rowHeight);
    EXPECT_GT (two.idealWidth(), one.idealWidth());

    // Every row drawn at the ideal size leaves its last pixel column empty: nothing is cut off.
    const auto picture = render (two);
    const auto background = picture.getPixelAt (1, 1);
    // Only the rows between the title band and the footer band are scanned. The column just inside
    // the right margin must match the background sampled at (1, 1).
    for (int y = KeyList::margin + KeyList::titleHeight; y < picture.getHeight() - KeyList::margin - KeyList::footerHeight; ++y)
        EXPECT_EQ (picture.getPixelAt (picture.getWidth() - 1 - KeyList::margin, y), background) << "row " << y;
}

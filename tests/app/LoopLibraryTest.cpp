#include "LoopLibrary.h"

#include <gtest/gtest.h>

namespace
{
std::vector<juce::int64> starts (const LoopLibrary& library)
{
    std::vector<juce::int64> result;
    for (const auto& loop : library.loops())
        result.push_back (loop.start);
    return result;
}
} // namespace

// Loops keep the file's order whatever order they were added in; the active one is followed
// through every reordering; a region already kept is not kept twice; a loop the user did not name
// is named by its place, so that the number shown is the number played.
TEST (LoopLibrary, KeepsTheFilesOrderAndFollowsTheActiveLoop)
{
    const auto names = [] (const LoopLibrary& library) {
        juce::StringArray result;
        for (const auto& loop : library.loops())
            result.add (loop.name);
        return result.joinIntoString (", ");
    };
    LoopLibrary library;
    EXPECT_EQ (library.add (5000, 6000), 0);
    EXPECT_EQ (library.add (1000, 2000), 0) << "earlier in the file: first";
    EXPECT_EQ (library.add (3000, 4000), 1);
    EXPECT_EQ (starts (library), (std::vector<juce::int64> { 1000, 3000, 5000 }));
    EXPECT_EQ (names (library), "loop 1, loop 2, loop 3");
    EXPECT_EQ (library.activeIndex(), 1);

    EXPECT_EQ (library.add (5000, 6000), 2) << "kept already: only made active";
    EXPECT_EQ (library.loops().size(), 3u);

    library.rename (2, "chorus");
    library.moveActive (500, 900);
    EXPECT_EQ (library.activeIndex(), 0);
    EXPECT_EQ (library.activeLoop()->start, 500);
    EXPECT_EQ (starts (library), (std::vector<juce::int64> { 500, 1000, 3000 }));
    EXPECT_EQ (names (library), "chorus, loop 2, loop 3") << "the user's name moves with its loop";

    library.remove (1);
    EXPECT_EQ (library.activeIndex(), 0);
    EXPECT_EQ (names (library), "chorus, loop 2");
    library.add (7000, 8000);
    EXPECT_EQ (names (library), "chorus, loop 2, loop 3");
    library.remove (library.activeIndex());
    EXPECT_EQ (library.activeIndex(), -1);
    EXPECT_EQ (library.activeLoop(), nullptr);
}

TEST (LoopLibrary, RenamesWithTrimmedNamesOnly)
{
    LoopLibrary library;
    library.add (0, 100);
    EXPECT_TRUE (library.rename (0, "  solo, bars 5-8 "));
    EXPECT_EQ (library.loops()[0].name, "solo, bars 5-8");
    for (const char* name : { "", "   " })
        EXPECT_FALSE (library.rename (0, name));
    EXPECT_FALSE (library.rename (1, "nowhere"));
    EXPECT_EQ (library.loops()[0].name, "solo, bars 5-8");
}

// Moving between loops wraps around; with none active it starts at either end.
TEST (LoopLibrary, NextAndPreviousWrapAround)
{
    LoopLibrary library;
    EXPECT_FALSE (library.next().has_value());
    EXPECT_FALSE (library.previous().has_value());
    for (juce::int64 start : { 0, 1000, 2000 })
        library.add (start, start + 500);
    library.deselect();
    EXPECT_EQ (library.next(), 0);
    EXPECT_EQ (library.previous(), 2);
    library.select (2);
    EXPECT_EQ (library.next(), 0);
    EXPECT_EQ (library.previous(), 1);
    EXPECT_FALSE (library.select (3));
    EXPECT_EQ (library.activeIndex(), 2);
}

// Restored loops are put in order; an active index out of range leaves none active.
TEST (LoopLibrary, ReplaceSortsAndChecksTheActiveIndex)
{
    LoopLibrary library;
    library.replace ({ { "b", 900, 1000 }, { "a", 100, 200 }, { "loop 1", 500, 600 } }, 0);
    EXPECT_EQ (starts (library), (std::vector<juce::int64> { 100, 500, 900 }));
    EXPECT_EQ (library.activeLoop()->name, "b");
    EXPECT_EQ (library.loops()[1].name, "loop 2") << "a kept place name follows the place";
    for (int bad : { -1, 2, 99 })
    {
        library.replace ({ { "a", 100, 200 } }, bad);
        EXPECT_EQ (library.activeIndex(), -1) << bad;
    }
}

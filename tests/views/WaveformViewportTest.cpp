#include "WaveformViewport.h"

#include <gtest/gtest.h>

namespace
{
WaveformViewport viewOf (juce::int64 length, int width)
{
    WaveformViewport view;
    view.setLength (length);
    view.setWidth (width);
    return view;
}
} // namespace

TEST (WaveformViewportModel, ShowingTheWholeSampleColumnXIsLengthTimesXOverWidth)
{
    for (auto [length, width] : { std::pair<juce::int64, int> { 49600, 992 }, { 1000, 300 }, { 49, 49 }, { 7, 992 },
                                  { 158760000, 992 } })
    {
        const auto view = viewOf (length, width);
        ASSERT_TRUE (view.showsAll());
        for (int x : { 0, 1, width / 3, width - 1, width })
            EXPECT_EQ (view.frameAt (x), (juce::int64) ((double) length * x / width)) << length << " over " << width << ", x " << x;
        EXPECT_EQ (view.columnOf (length), width);
    }
}

TEST (WaveformViewportModel, ColumnsAndFramesMapBothWaysAtEveryZoom)
{
    // Zoomed in around the middle, around the left edge and then scrolled, and at the finest zoom.
    struct Case
    {
        const char* what;
        double x, factor, scroll;
    };
    for (const auto& c : std::initializer_list<Case> { { "whole", 0.0, 1.0, 0.0 },
                                                       { "a third, middle", 496.0, 1.0 / 3.0, 0.0 },
                                                       { "a hundredth, scrolled", 0.0, 0.01, 1234.5 },
                                                       { "finest", 700.0, 1.0e-9, -50.0 } })
    {
        SCOPED_TRACE (c.what);
        auto view = viewOf (2'000'003, 992);
        view.zoomAround (c.x, c.factor);
        view.scrollBy (c.scroll);

        // The frame under a column's left edge is drawn in that column or starts in the one before.
        for (int x : { -40, 0, 1, 331, 991, 992, 1500 })
        {
            const auto frame = view.frameAt (x);
            EXPECT_LE (view.columnOf (frame), x) << "x " << x;
            EXPECT_GE (view.columnOf (frame + 1), x) << "x " << x;
        }
        for (juce::int64 frame : { (juce::int64) view.firstFrame(), (juce::int64) view.firstFrame() + 333, (juce::int64) 1'000'000 })
        {
            const int x = view.columnOf (frame);
            EXPECT_LE (view.frameAt (x), frame);
            EXPECT_GE (view.frameAt (x + 1), frame);
        }
    }
}

TEST (WaveformViewportModel, ZoomingKeepsTheFrameUnderThePointer)
{
    auto view = viewOf (10'000'000, 1000);
    for (auto [x, factor] : { std::pair { 250.0, 0.5 }, { 900.0, 0.1 }, { 13.0, 0.7 }, { 500.0, 3.0 }, { 640.0, 0.25 } })
    {
        const double before = view.firstFrame() + view.visibleFrames() * x / view.width();
        view.zoomAround (x, factor);
        const double after = view.firstFrame() + view.visibleFrames() * x / view.width();
        EXPECT_NEAR (after, before, 1.0e-6) << "x " << x << ", factor " << factor;
    }

    // Zooming out near an edge cannot keep it: the span stays inside the sample instead.
    view.zoomAround (5.0, 1.0e6);
    EXPECT_TRUE (view.showsAll());
}

TEST (WaveformViewportModel, ZoomAndScrollStopAtTheirLimits)
{
    auto view = viewOf (1'000'000, 500);

    view.zoomAround (100.0, 1.0e-6);
    EXPECT_DOUBLE_EQ (view.framesPerPixel(), WaveformViewport::finestFramesPerPixel);

    view.scrollBy (1.0e12);
    EXPECT_DOUBLE_EQ (view.firstFrame() + view.visibleFrames(), 1'000'000.0) << "no further than the sample's end";
    view.scrollBy (-1.0e12);
    EXPECT_EQ (view.firstFrame(), 0.0) << "no further than its start";

    view.zoomAround (100.0, 1.0e6);
    EXPECT_TRUE (view.showsAll()) << "no further out than the whole sample";

    // A sample that fits the view at the finest zoom cannot be zoomed into.
    auto shortView = viewOf (300, 500);
    shortView.zoomAround (250.0, 0.1);
    EXPECT_TRUE (shortView.showsAll());

    // Nonsense is ignored; nothing to show maps everything to frame 0.
    view.zoomAround (100.0, 0.5);
    const auto span = std::pair { view.firstFrame(), view.visibleFrames() };
    for (double factor : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        view.zoomAround (100.0, factor);
    view.zoomAround (std::numeric_limits<double>::quiet_NaN(), 0.5);
    view.scrollBy (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (std::pair (view.firstFrame(), view.visibleFrames()), span);

    for (auto [length, width] : { std::pair<juce::int64, int> { 0, 500 }, { 1000, 0 }, { -5, 10 } })
    {
        auto empty = viewOf (length, width);
        empty.zoomAround (3.0, 0.5);
        empty.scrollBy (10.0);
        EXPECT_EQ (empty.frameAt (7), 0);
        EXPECT_EQ (empty.columnOf (7), 0);
    }
}

TEST (WaveformViewportModel, ANewWidthKeepsTheZoomOrTheWholeSample)
{
    auto view = viewOf (100'000, 1000);
    view.setWidth (500);
    EXPECT_TRUE (view.showsAll());

    view.zoomAround (0.0, 0.1);
    const double perPixel = view.framesPerPixel();
    view.setWidth (250);
    EXPECT_DOUBLE_EQ (view.framesPerPixel(), perPixel);
    EXPECT_EQ (view.firstFrame(), 0.0);
}

// The play position pages the view while followed; a user who looks elsewhere is left alone until
// showAll, or until the position is in view again.
TEST (WaveformViewportModel, FollowsThePlayPositionUnlessTheUserLooksElsewhere)
{
    auto view = viewOf (1'000'000, 1000);
    view.zoomAround (0.0, 0.1); // frames 0 .. 100000, the position 0 in view
    ASSERT_TRUE (view.isFollowing());

    EXPECT_FALSE (view.follow (99'999)) << "still in view";
    EXPECT_TRUE (view.follow (100'000)) << "just past the right edge";
    EXPECT_EQ (view.firstFrame(), 90'000.0) << "a tenth of the span before the position";
    EXPECT_TRUE (view.follow (5'000)) << "a loop back to the start";
    EXPECT_EQ (view.firstFrame(), 0.0);

    view.scrollBy (2000.0); // frames 200000 .. 300000: the position is out of view
    EXPECT_FALSE (view.isFollowing());
    EXPECT_FALSE (view.follow (6'000));
    EXPECT_EQ (view.firstFrame(), 200'000.0) << "the user's view stays";

    EXPECT_FALSE (view.follow (250'000)) << "a seek into the view";
    EXPECT_TRUE (view.isFollowing());
    EXPECT_TRUE (view.follow (300'001));

    view.zoomAround (1000.0, 0.5); // around the right edge: the position leaves the view
    EXPECT_FALSE (view.isFollowing());
    view.showAll();
    EXPECT_TRUE (view.isFollowing());

    view.zoomAround (800.0, 0.01); // zoomed in elsewhere, then scrolled back onto the position
    EXPECT_FALSE (view.isFollowing());
    view.scrollBy ((300'001.0 - view.firstFrame()) / view.framesPerPixel() - 500.0);
    EXPECT_TRUE (view.isFollowing());

    view.zoomAround (10.0, 0.5); // a zoom that leaves the position in view keeps following
    ASSERT_TRUE (view.isVisible (300'001));
    EXPECT_TRUE (view.isFollowing());
}

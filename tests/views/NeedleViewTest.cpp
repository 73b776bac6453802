/*
 * Checks the Waveform's playback needle, its first child: a red bar two pixels wide and as tall as
 * the waveform. The needle's x is the frame's offset from the first visible frame, scaled by width
 * over visible frames. Tests load silent samples of given lengths and drive setPlayPosition,
 * setStartMarker, setSize, zooming and shift-wheel scrolling. Where the needle moves later, they
 * wait with pumpUntil, then check its bounds, its pixels and the viewport's following state.
 */
#include "ViewTestSupport.h"
#include "Waveform.h"

using namespace view_test;

namespace
{
class NeedleView : public GuiTest
{
protected:
    void SetUp() override
    {
        waveform.setSize (800, 100);
        waveform.setVisible (true);
    }

    void load (int length)
    {
        juce::AudioBuffer<float> silence (1, length);
        // clear() makes the buffer silent whatever its constructor left in it.
        silence.clear();
        waveform.setSample (silence, {});
    }

    juce::Rectangle<int> needleBounds() const
    {
        // The needle is assumed to be child 0 of the waveform.
        return waveform.getChildComponent (0)->getBounds();
    }

    bool shownWithHeight (int height)
    {
        // The needle's height matching the waveform's shows that a pending layout has been
        // applied.
        return pumpUntil ([&] { return needleBounds().getHeight() == height; });
    }

    Waveform waveform;
};
} // namespace

TEST_F (NeedleView, ThePositionIsShownAtOnce)
{
    load (1000);
    waveform.setPlayPosition (500);
    // Frame 500 of 1000 across 800 pixels gives x = 400, and the height is the waveform's full
    // 100.
    ASSERT_EQ (needleBounds(), juce::Rectangle<int> (400, 0, 2, 100));

    const auto image = render (waveform);
    EXPECT_EQ (image.getPixelAt (400, 50), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (401, 50), juce::Colours::red);
    EXPECT_NE (image.getPixelAt (402, 50), juce::Colours::red);

    // Hit-testing at the needle returns the waveform itself, so the needle lets clicks through.
    EXPECT_EQ (waveform.getComponentAt (400, 50), &waveform) << "clicks on the needle reach the waveform";
}

TEST_F (NeedleView, ResizeMovesItToTheStartMarkerAndPositionsOutsideTheSampleAreIgnored)
{
    load (1000);
    waveform.setStartMarker (250);
    waveform.setPlayPosition (750);
    // 750 / 1000 × 800 = 600.
    ASSERT_TRUE (pumpUntil ([this] { return needleBounds().getX() == 600; }));

    waveform.setSize (400, 120);
    for (juce::int64 outside : { -1, 1000, 5000 })
        waveform.setPlayPosition (outside);

    ASSERT_TRUE (shownWithHeight (120));
    // After the resize to 400 pixels the needle sits at the start marker: 250 / 1000 × 400 = 100.
    // The positions −1, 1000 and 5000 lie outside the sample and do not move it.
    EXPECT_EQ (needleBounds(), juce::Rectangle<int> (100, 0, 2, 120));
}

TEST_F (NeedleView, WithoutASampleItStaysAtTheLeftEdge)
{
    waveform.setPlayPosition (5);
    waveform.setStartMarker (5);

    ASSERT_TRUE (shownWithHeight (100));
    EXPECT_EQ (needleBounds(), juce::Rectangle<int> (0, 0, 2, 100));
}

TEST_F (NeedleView, StartMarkerMovesItOnlyWhenInsideTheSample)
{
    load (1000);
    waveform.setStartMarker (500);
    waveform.setStartMarker (1000); // kept as the sample's end: not a position to show

    ASSERT_TRUE (shownWithHeight (100));
    // Frame 500 of 1000 across 800 pixels is x = 400; the later marker at 1000 leaves the needle
    // there.
    EXPECT_EQ (needleBounds().getX(), 400);
}

TEST_F (NeedleView, AtAZoomItPagesAlongUntilTheUserScrollsAwayAndShowsAgainInView)
{
    load (100000);
    waveform.zoomIn();
    // Each zoom halves the view, so 100000 frames become 25000 visible. Spread over 800 columns,
    // that is 31.25 frames per column.
    waveform.zoomIn(); // around the needle at frame 0: frames 0 to 25000, 31.25 per column
    ASSERT_EQ (waveform.viewport().visibleFrames(), 25000.0);

    waveform.setPlayPosition (30000);
    // Frame 30000 lies past the view's end at 25000, so the view pages on to 27500. That puts the
    // needle at (30000 − 27500) / 31.25 = 80.
    ASSERT_TRUE (pumpUntil ([this] { return waveform.viewport().firstFrame() == 27500.0; })) << "a page on";
    ASSERT_TRUE (pumpUntil ([this] { return needleBounds().getX() == 80; })) << "a tenth of the width in";

    // SHIFT + wheel: half a view later, which leaves the position behind.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                              juce::ModifierKeys::shiftModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &waveform, &waveform,
                              juce::Time(), { 10.0f, 10.0f }, juce::Time(), 1, false);
    waveform.mouseWheelMove (e, { 0.0f, -1.0f, false, false, false });
    // Half a view is 12500 frames, and 27500 + 12500 = 40000. The needle's frame 30000 now lies
    // left of the view, so it is hidden.
    ASSERT_EQ (waveform.viewport().firstFrame(), 40000.0);
    EXPECT_FALSE (waveform.getChildComponent (0)->isVisible());

    waveform.setPlayPosition (35000);
    // Runs the message loop for 150 ms so any paging has a chance to happen before the check that
    // it did not.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (waveform.viewport().firstFrame(), 40000.0) << "the user's view stays";
    EXPECT_FALSE (waveform.getChildComponent (0)->isVisible());

    waveform.setPlayPosition (45000);
    // Frame 45000 lies inside the view from 40000 to 65000, so the needle shows again at (45000 −
    // 40000) / 31.25 = 160, and the viewport follows once more.
    ASSERT_TRUE (pumpUntil ([this] { return waveform.getChildComponent (0)->isVisible() && needleBounds().getX() == 160; }));
    EXPECT_TRUE (waveform.viewport().isFollowing());
}

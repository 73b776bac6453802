/*
 * Tests Waveform by rendering it and reading pixel colours, and by querying its marker columns,
 * its viewport and where its mouse events go. constantChannels builds buffers whose every column
 * peaks at a chosen level, and isShaded picks out the blue marker shading. ZoomedWaveform zooms
 * with the wheel to a known viewport, first frame 75000 at 50 frames per column. Later tests then
 * work out columns from frames. A MouseListener set as the region mouse shows which events
 * Waveform passes on and which it keeps.
 */
#include "ViewTestSupport.h"
#include "Waveform.h"

using namespace view_test;

namespace
{
// Pixels are compared exactly against these two colours, so they must match what Waveform paints.
const juce::Colour whitesmoke = juce::Colours::whitesmoke;
const juce::Colour black = juce::Colours::black;

// Each channel swings between its level and minus it from one frame to the next.
juce::AudioBuffer<float> constantChannels (std::initializer_list<float> levels, int length)
{
    // One channel per level given.
    juce::AudioBuffer<float> buffer ((int) levels.size(), length);
    int channel = 0;

    for (auto level : levels)
    {
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, i % 2 == 0 ? level : -level);
        ++channel;
    }

    return buffer;
}

// The shading is blue over whatever lies beneath; the logo and the background are not.
bool isShaded (juce::Colour c)
{
    // Neutral colours such as black, the greys and whitesmoke have a blue-minus-red difference
    // near zero, far below 100.
    return (int) c.getBlue() - (int) c.getRed() > 100;
}

class WaveformView : public GuiTest
{
protected:
    Waveform waveform;
};
} // namespace

TEST_F (WaveformView, StereoSampleFillsTwoBandsWithASeparatorAndLeavesTheOddBottomRowEmpty)
{
    // The 101 rows above the ruler split into two 50-row bands, and integer division leaves row
    // 100 unused.
    waveform.setSize (300, 101 + Waveform::rulerHeight);
    waveform.setSample (constantChannels ({ 0.5f, 1.0f }, 3000), {});
    const auto image = render (waveform);

    // Column 280 lies right of the logo. Bands are 50 rows: the half-scale first channel fills
    // the middle half of the top one, the full-scale second all of rows 50 to 99.
    const int x = 280;
    // The top band's middle is about row 25, and half scale reaches 12.5 rows either side. Rows 13
    // to 36 are therefore ink, while rows 11 and 39 are background.
    for (int y : { 2, 11, 39, 48 })
        EXPECT_EQ (image.getPixelAt (x, y), whitesmoke) << "outside the first channel, row " << y;

    for (int y = 13; y < 37; ++y)
        EXPECT_EQ (image.getPixelAt (x, y), black) << "first channel, row " << y;

    const auto separator = image.getPixelAt (x, 49);
    // The separator is a light neutral grey, with red from 211 to 244.
    EXPECT_TRUE (isNeutral (separator) && separator.getRed() >= 211 && separator.getRed() < 245)
        << "separator above row 50: " << separator.toDisplayString (true);

    for (int y = 51; y < 100; ++y)
        EXPECT_EQ (image.getPixelAt (x, y), black) << "second channel, row " << y;

    EXPECT_EQ (image.getPixelAt (x, 100), whitesmoke) << "the row left over";
}

// Loud music whose peaks all reach full scale still shows where it is dense and where it is not:
// the peaks in grey, the RMS level in black. A loaded sample hides the logo.
TEST_F (WaveformView, TheLevelShowsWithinPeaksThatFillTheBand)
{
    // 30000 frames over 300 columns is 100 frames per column. Columns 0 to 149 hold the clicks and
    // columns 150 to 299 hold the constant full scale.
    waveform.setSize (300, 100 + Waveform::rulerHeight);
    juce::AudioBuffer<float> loud (1, 30000);
    for (int i = 0; i < loud.getNumSamples(); ++i)
    {
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        // A click at full scale every 100 frames over a quiet bed, then full scale throughout.
        loud.setSample (0, i, sign * (i >= 15000 || i % 100 < 2 ? 1.0f : 0.05f));
    }
    waveform.setSample (loud, {});
    const auto image = render (waveform);

    // Column 75 holds one click pair in its 100 frames. The peak therefore reaches full scale in
    // grey, while the low RMS leaves black only near the middle.
    const auto grey = image.getPixelAt (75, 10);
    EXPECT_TRUE (isNeutral (grey) && grey != black && grey != whitesmoke) << "sparse peaks: " << grey.toDisplayString (true);
    EXPECT_EQ (image.getPixelAt (75, 50), black) << "around the middle, the sparse part's level";
    EXPECT_EQ (image.getPixelAt (225, 10), black) << "dense: the level fills the band";
    EXPECT_EQ (image.getPixelAt (75, 10), image.getPixelAt (75, 90)) << "either way alike";

    // A silent buffer still counts as a loaded sample, so the logo must stay hidden.
    waveform.setSample (juce::AudioBuffer<float> (1, 30000), {});
    const auto silent = render (waveform);
    for (int x = 100; x < 200; x += 7)
        EXPECT_EQ (silent.getPixelAt (x, 30), whitesmoke) << "no logo over a sample, column " << x;
}

TEST_F (WaveformView, ShadesLeftOfTheStartMarkerAndRightOfTheEndMarker)
{
    waveform.setSize (200, 60);
    waveform.setSample (constantChannels ({ 0.0f }, 1000), {});
    // 1000 frames over 200 columns is 5 frames per column, so frame 250 is column 50 and frame 750
    // is column 150.
    waveform.setStartMarker (250);

    struct Case { juce::int64 end; bool rightShaded; };
    for (auto [end, rightShaded] : { Case { 750, true }, Case { 0, false } })
    {
        waveform.setEndMarker (end);
        const auto image = render (waveform);
        const int y = 55;

        EXPECT_TRUE (isShaded (image.getPixelAt (0, y)));
        EXPECT_TRUE (isShaded (image.getPixelAt (49, y)));
        EXPECT_FALSE (isShaded (image.getPixelAt (50, y)));
        EXPECT_FALSE (isShaded (image.getPixelAt (149, y)));
        EXPECT_EQ (isShaded (image.getPixelAt (150, y)), rightShaded) << "end marker at sample " << end;
        EXPECT_EQ (isShaded (image.getPixelAt (199, y)), rightShaded) << "end marker at sample " << end;
    }
}

TEST_F (WaveformView, MarkersAreClampedToTheSample)
{
    // One column per sample, so each column is the stored marker.
    waveform.setSize (1000, 40);
    waveform.setSample (constantChannels ({ 0.0f }, 1000), {});

    // A negative position clamps to the first column.
    waveform.setStartMarker (-5);
    EXPECT_EQ (waveform.startMarkerX(), 0);

    struct Case { juce::int64 set, column; };
    for (auto [set, column] : { Case { 1010, 999 }, Case { 1000, 1000 }, Case { 0, 0 }, Case { 400, 400 } })
    {
        waveform.setEndMarker (set);
        EXPECT_EQ (waveform.endMarkerX(), column) << "end marker set to " << set;
    }
}

TEST_F (WaveformView, WithoutASampleEveryMarkerIsColumnZero)
{
    waveform.setSize (200, 40);
    waveform.setStartMarker (30);
    waveform.setEndMarker (70);

    EXPECT_EQ (waveform.startMarkerX(), 0);
    EXPECT_EQ (waveform.endMarkerX(), 0);
}

TEST_F (WaveformView, NewSizeOrSampleRescalesTheMarkerColumns)
{
    waveform.setSize (200, 40);
    waveform.setSample (constantChannels ({ 0.0f }, 1000), {});
    waveform.setStartMarker (250);
    waveform.setEndMarker (750);

    // Columns scale with the width: 250 of 1000 frames at 400 columns is 100, and 750 is 300.
    waveform.setSize (400, 40);
    EXPECT_EQ (waveform.startMarkerX(), 100);
    EXPECT_EQ (waveform.endMarkerX(), 300);

    // Over 500 frames, 250 maps to column 200. The end, 750, is past the sample and is held at
    // frame 499, and 499 × 400 / 500 = 399.2 gives column 399.
    waveform.setSample (constantChannels ({ 0.0f }, 500), {});
    EXPECT_EQ (waveform.startMarkerX(), 200);
    EXPECT_EQ (waveform.endMarkerX(), 399) << "past the shorter sample's end: its last frame";
}

TEST_F (WaveformView, ZeroWidthNoChannelsOrNoSamplesShowTheBackground)
{
    // The first sample arrives while the width is still zero. The second has a length but no
    // channels.
    waveform.setSample (constantChannels ({ 0.5f, 0.5f }, 100), "zero width");
    waveform.setSize (400, 200);
    waveform.setSample (juce::AudioBuffer<float> (0, 100), "no channels");

    auto image = render (waveform);
    EXPECT_EQ (image.getPixelAt (5, 60), whitesmoke);
    EXPECT_EQ (image.getPixelAt (5, 100), whitesmoke);

    // Two channels of no frames: the bands and their separator remain, and the end marker at 10 is
    // held at column 0.
    waveform.setSample (constantChannels ({ 0.5f, 0.5f }, 0), {});
    waveform.setEndMarker (10);
    image = render (waveform);
    EXPECT_EQ (image.getPixelAt (5, 60), whitesmoke) << "silent columns draw nothing";
    EXPECT_NE (image.getPixelAt (5, 90), whitesmoke) << "the separator is still drawn";
    EXPECT_EQ (waveform.startMarkerX(), 0);
    EXPECT_EQ (waveform.endMarkerX(), 0);
}

TEST_F (WaveformView, MousePressesAndDragsReachTheRegionsHandlerUnchanged)
{
    // Storing the event addresses proves that the handler gets the very event object passed in,
    // not a translated copy.
    struct Handler final : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& e) override { downs.push_back (&e); }
        void mouseDrag (const juce::MouseEvent& e) override { drags.push_back (&e); }
        std::vector<const juce::MouseEvent*> downs, drags;
    } parent;
    waveform.setRegionMouse (&parent);
    waveform.setBounds (4, 4, 292, 100);

    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 20.0f }, {},
                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &waveform, &waveform, juce::Time(),
                                  { 10.0f, 20.0f }, juce::Time(), 1, false);
    waveform.mouseDown (event);
    waveform.mouseDrag (event);

    ASSERT_EQ (parent.downs.size(), 1u);
    ASSERT_EQ (parent.drags.size(), 1u);
    EXPECT_EQ (parent.downs[0], &event);
    EXPECT_EQ (parent.drags[0], &event);
    EXPECT_EQ (parent.downs[0]->getPosition(), juce::Point<int> (10, 20)) << "still relative to the waveform";
    // Cleared before the local handler goes out of scope, so the waveform keeps no pointer to it.
    waveform.setRegionMouse (nullptr);
}

// 160000 frames over 200 columns, the first half silent and the second at 0.8, zoomed to frames
// 75000 to 85000 (50 per column): the loud half starts at column 100.
class ZoomedWaveform : public WaveformView
{
protected:
    void SetUp() override
    {
        waveform.setSize (200, 100 + Waveform::rulerHeight);
        auto sample = constantChannels ({ 0.8f }, 160000);
        // Silences frames 0 to 79999, leaving 0.8 from frame 80000 on.
        sample.clear (0, 80000);
        waveform.setSample (sample, {}, 10000.0);
        // After the zoom these fall at columns (77500 − 75000) / 50 = 50 and 150.
        waveform.setStartMarker (77500);
        waveform.setEndMarker (82500);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 50.0f }, {}, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &waveform, &waveform, juce::Time(), { 100.0f, 50.0f }, juce::Time(),
                                  1, false);
        // Unzoomed, 160000 frames over 200 columns is 800 per column, and column 100 is frame
        // 80000. At 50 per column with frame 80000 held under x = 100, the first frame is 80000 −
        // 100 × 50 = 75000.
        waveform.mouseWheelMove (e, wheel (2.0f)); // a sixteenth of the span, around x = 100
        ASSERT_EQ (waveform.viewport().firstFrame(), 75000.0);
        ASSERT_EQ (waveform.viewport().framesPerPixel(), 50.0);
    }

    static juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f)
    {
        return { deltaX, deltaY, false, false, false };
    }

    // Sends one press or drag at (x, y) with the given modifiers, straight to the waveform's
    // handlers.
    void mouse (bool drag, float x, float y, juce::ModifierKeys mods = {})
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &waveform, &waveform, juce::Time(), { x, y }, juce::Time(), 1, drag);
        if (drag)
            waveform.mouseDrag (e);
        else
            waveform.mouseDown (e);
    }
};

TEST_F (ZoomedWaveform, DrawsTheVisibleSpanWithItsMarkersAndTheRuler)
{
    const auto image = render (waveform);

    // Column 80 is frame 79000, in the silent half. Column 120 is frame 81000, in the loud half.
    EXPECT_EQ (image.getPixelAt (80, 20), whitesmoke) << "silence above the middle row";
    EXPECT_EQ (image.getPixelAt (80, 50), black) << "silence is a line along the middle";
    // 0.8 of the 50-row half-height is 40 rows either side of row 50, so rows 10 to 90.
    for (int y : { 12, 20, 80, 88 })
        EXPECT_EQ (image.getPixelAt (120, y), black) << "a constant 0.8 reaches from row 10 to 90, row " << y;
    EXPECT_EQ (image.getPixelAt (120, 8), whitesmoke);

    // Start marker at column 50, end marker at column 150.
    EXPECT_TRUE (isShaded (image.getPixelAt (49, 20)));
    EXPECT_FALSE (isShaded (image.getPixelAt (50, 20)));
    EXPECT_FALSE (isShaded (image.getPixelAt (149, 20)));
    EXPECT_TRUE (isShaded (image.getPixelAt (150, 20)));

    // 10 kHz, 5 ms per column: a labelled tick every second (200 columns): 8.000 s at column 100,
    // and minor ticks every 200 ms (40 columns) that stay short.
    const int low = 100 + Waveform::rulerHeight - 2;
    EXPECT_LT (image.getPixelAt (100, low).getBrightness(), 0.7f) << "the labelled tick";
    EXPECT_GT (image.getPixelAt (140, low).getBrightness(), 0.8f) << "a minor tick does not reach down";
    EXPECT_LT (image.getPixelAt (140, 102).getBrightness(), 0.7f) << "but is there";
}

TEST_F (ZoomedWaveform, WheelZoomsAroundThePointerAndShiftWheelAndRulerDragsScroll)
{
    struct Handler final : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override { ++events; }
        void mouseDrag (const juce::MouseEvent&) override { ++events; }
        int events = 0;
    } parent;
    waveform.setRegionMouse (&parent);

    const auto& view = waveform.viewport();
    const auto wheelAt = [this] (float x, juce::MouseWheelDetails details, juce::ModifierKeys mods = {}) {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, mods, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &waveform, &waveform, juce::Time(), { x, 10.0f }, juce::Time(), 1, false);
        waveform.mouseWheelMove (e, details);
    };

    // Column 30 is frame 75000 + 30 × 50 = 76500. The zooms below must keep that frame under the
    // pointer.
    const auto under = view.frameAt (30);
    // Halving the scale to 25 frames per column while holding frame 76500 at column 30 moves the
    // first frame to 75750.
    wheelAt (30.0f, wheel (0.5f)); // in
    EXPECT_DOUBLE_EQ (view.framesPerPixel(), 25.0);
    EXPECT_EQ (view.frameAt (30), under);
    wheelAt (30.0f, wheel (-0.5f)); // and out again
    EXPECT_DOUBLE_EQ (view.framesPerPixel(), 50.0);
    EXPECT_EQ (view.frameAt (30), under);

    const double first = view.firstFrame();
    wheelAt (30.0f, wheel (-0.1f), juce::ModifierKeys::shiftModifier);
    EXPECT_DOUBLE_EQ (view.firstFrame(), first + 10.0 * 50.0) << "a tenth of the width later";
    wheelAt (30.0f, wheel (0.0f, 0.1f));
    EXPECT_DOUBLE_EQ (view.firstFrame(), first) << "a sideways wheel scrolls back";
    EXPECT_DOUBLE_EQ (view.framesPerPixel(), 50.0);

    // Dragging the ruler drags the sample: 40 columns right shows 40 columns' frames earlier.
    const float onRuler = 100.0f + Waveform::rulerHeight / 2.0f;
    // Ruler drags are measured from the press. Moving to 140 shifts the view 40 columns, and
    // coming back to 120 leaves a 20-column shift, not 40 + 20.
    mouse (false, 100.0f, onRuler);
    mouse (true, 140.0f, onRuler);
    EXPECT_DOUBLE_EQ (view.firstFrame(), first - 40.0 * 50.0);
    mouse (true, 120.0f, onRuler);
    EXPECT_DOUBLE_EQ (view.firstFrame(), first - 20.0 * 50.0);
    // Releasing the button ends the ruler drag, so the next drag goes back to the region handler.
    waveform.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                        0.0f, &waveform, &waveform, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (parent.events, 0) << "the ruler's events are the view's own";

    mouse (true, 10.0f, 50.0f);
    EXPECT_EQ (parent.events, 1) << "after the release, drags above the ruler are the region's again";
    EXPECT_DOUBLE_EQ (view.firstFrame(), first - 20.0 * 50.0);

    // showAll undoes the zoom, so the viewport again covers the whole sample.
    waveform.showAll();
    EXPECT_TRUE (view.showsAll());
    waveform.setRegionMouse (nullptr);
}

TEST_F (ZoomedWaveform, NamedLoopsAreLabelledSpansWithTheActiveOneHighlighted)
{
    // Columns 20 to 60, 100 to 180 and one wholly left of the view.
    waveform.setLoops ({ { "intro", 76000, 78000 }, { "solo", 80000, 84000 }, { "gone", 1000, 2000 } }, 1);
    const auto image = render (waveform);

    // The inactive loop's label is bluish and the active one's is orange. Row 3 lies in the label
    // strip at the top.
    const auto blueish = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 40; };
    const auto orange = [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 100; };
    EXPECT_TRUE (blueish (image.getPixelAt (58, 3))) << image.getPixelAt (58, 3).toDisplayString (true);
    EXPECT_TRUE (orange (image.getPixelAt (176, 3))) << image.getPixelAt (176, 3).toDisplayString (true);
    EXPECT_TRUE (orange (image.getPixelAt (100, 60))) << "the active loop's edges run down the view";
    EXPECT_EQ (image.getPixelAt (2, 3), image.getPixelAt (2, 30)) << "nothing of the loop left of the view";
    EXPECT_EQ (image.getPixelAt (70, 3), whitesmoke) << "nor between the spans";

    // Index 0 with an empty list points at no loop.
    waveform.setLoops ({}, 0);
    EXPECT_FALSE (orange (render (waveform).getPixelAt (176, 3))) << "an index without a loop highlights nothing";
}

// A label too short for its name is cut; the mouse over it finds the whole name.
TEST_F (ZoomedWaveform, ALoopsLabelFindsItsWholeName)
{
    const std::vector<NamedLoop> loops { { "the long solo, bars 17 to 24", 76000, 78000 }, { "solo", 80000, 84000 } };
    const auto area = waveform.getLocalBounds().withTrimmedBottom (Waveform::rulerHeight);
    // named_loops::at returns the index of the loop whose label holds the point, or -1. Point x =
    // 30 lies inside the intro span (columns 20 to 60) even though its name is longer than the
    // label.
    EXPECT_EQ (named_loops::at ({ 30, 5 }, area, waveform.viewport(), loops), 0);
    EXPECT_EQ (named_loops::at ({ 150, 5 }, area, waveform.viewport(), loops), 1);
    EXPECT_EQ (named_loops::at ({ 70, 5 }, area, waveform.viewport(), loops), -1) << "between the spans";
    EXPECT_EQ (named_loops::at ({ 30, 40 }, area, waveform.viewport(), loops), -1) << "below the labels";
}

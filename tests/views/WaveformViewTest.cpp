#include "ViewTestSupport.h"
#include "Waveform.h"

using namespace view_test;

namespace
{
const juce::Colour whitesmoke = juce::Colours::whitesmoke;
const juce::Colour black = juce::Colours::black;

juce::AudioBuffer<float> constantChannels (std::initializer_list<float> levels, int length)
{
    juce::AudioBuffer<float> buffer ((int) levels.size(), length);
    int channel = 0;

    for (auto level : levels)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel++), level, length);

    return buffer;
}

// The shading is blue over whatever lies beneath; the logo and the background are not.
bool isShaded (juce::Colour c)
{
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
    waveform.setSize (300, 101);
    waveform.setSample (constantChannels ({ 0.5f, 1.0f }, 3000), {});
    const auto image = render (waveform);

    // Column 280 lies right of the logo. Bands are 50 rows: the half-scale first channel fills
    // the middle half of the top one, the full-scale second all of rows 50 to 99.
    const int x = 280;
    for (int y : { 2, 11, 39, 48 })
        EXPECT_EQ (image.getPixelAt (x, y), whitesmoke) << "outside the first channel, row " << y;

    for (int y = 13; y < 37; ++y)
        EXPECT_EQ (image.getPixelAt (x, y), black) << "first channel, row " << y;

    const auto separator = image.getPixelAt (x, 49);
    EXPECT_TRUE (isNeutral (separator) && separator.getRed() >= 211 && separator.getRed() < 245)
        << "separator above row 50: " << separator.toDisplayString (true);

    for (int y = 51; y < 100; ++y)
        EXPECT_EQ (image.getPixelAt (x, y), black) << "second channel, row " << y;

    EXPECT_EQ (image.getPixelAt (x, 100), whitesmoke) << "the row left over";
}

TEST_F (WaveformView, ShadesLeftOfTheStartMarkerAndRightOfTheEndMarker)
{
    waveform.setSize (200, 60);
    waveform.setSample (constantChannels ({ 0.0f }, 1000), {});
    waveform.setStartMarker (250);

    struct Case { juce::int64 end; bool rightShaded; };
    for (auto [end, rightShaded] : { Case { 750, true }, Case { 3, false } })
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

    waveform.setStartMarker (-5);
    EXPECT_EQ (waveform.startMarkerX, 0);

    struct Case { juce::int64 set, column; };
    for (auto [set, column] : { Case { 1010, 999 }, Case { 1000, 1000 }, Case { 0, 0 }, Case { 400, 400 } })
    {
        waveform.setEndMarker (set);
        EXPECT_EQ (waveform.endMarkerX, column) << "end marker set to " << set;
    }
}

TEST_F (WaveformView, WithoutASampleEveryMarkerIsColumnZero)
{
    waveform.setSize (200, 40);
    waveform.setStartMarker (30);
    waveform.setEndMarker (70);

    EXPECT_EQ (waveform.startMarkerX, 0);
    EXPECT_EQ (waveform.endMarkerX, 0);
}

TEST_F (WaveformView, NewSizeOrSampleRescalesTheMarkerColumns)
{
    waveform.setSize (200, 40);
    waveform.setSample (constantChannels ({ 0.0f }, 1000), {});
    waveform.setStartMarker (250);
    waveform.setEndMarker (750);

    waveform.setSize (400, 40); // before the owner hands the sample over again
    EXPECT_EQ (waveform.startMarkerX, 100);
    EXPECT_EQ (waveform.endMarkerX, 300);

    // 3 x 49 / 49 is whole: the setter gets 3, the reciprocal form of a new sample 2.99... -> 2.
    waveform.setSize (49, 40);
    waveform.setSample (constantChannels ({ 0.0f }, 49), {});
    waveform.setEndMarker (3);
    EXPECT_EQ (waveform.endMarkerX, 3);
    waveform.setSample (constantChannels ({ 0.0f }, 49), {});
    EXPECT_EQ (waveform.endMarkerX, 2);
}

TEST_F (WaveformView, ZeroWidthNoChannelsOrNoSamplesShowTheBackground)
{
    waveform.setSample (constantChannels ({ 0.5f, 0.5f }, 100), "zero width");
    waveform.setSize (400, 200);
    waveform.setSample (juce::AudioBuffer<float> (0, 100), "no channels");

    auto image = render (waveform);
    EXPECT_EQ (image.getPixelAt (5, 60), whitesmoke);
    EXPECT_EQ (image.getPixelAt (5, 100), whitesmoke);

    waveform.setSample (constantChannels ({ 0.5f, 0.5f }, 0), {});
    waveform.setEndMarker (10);
    image = render (waveform);
    EXPECT_EQ (image.getPixelAt (5, 60), whitesmoke) << "silent columns draw nothing";
    EXPECT_NE (image.getPixelAt (5, 100), whitesmoke) << "the separator is still drawn";
    EXPECT_EQ (waveform.startMarkerX, 0);
    EXPECT_EQ (waveform.endMarkerX, 0);
}

TEST_F (WaveformView, MousePressesAndDragsReachTheParentUnchanged)
{
    struct Parent final : juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override { downs.push_back (&e); }
        void mouseDrag (const juce::MouseEvent& e) override { drags.push_back (&e); }
        std::vector<const juce::MouseEvent*> downs, drags;
    } parent;

    parent.setSize (300, 200);
    parent.addAndMakeVisible (waveform);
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
}

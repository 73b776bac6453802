#include "SemitoneSlider.h"
#include "VarnelLookAndFeel.h"
#include "ViewTestSupport.h"

#include <array>

using namespace view_test;

namespace
{
// Colours that no fixed colour of the drawing uses, so each pixel tells what drew it.
const juce::Colour backgroundTrack (0xffd00000), valueTrack (0xff0000d0), pointers (0xff00c000);

class FaderLookView : public GuiTest
{
protected:
    // Drawing area 400 pixels wide at x = 20 (the thumb radius in from each end of 440).
    void setUp (juce::Slider& slider, juce::Slider::SliderStyle style, int height,
                juce::Slider::TextEntryBoxPosition textBox = juce::Slider::NoTextBox)
    {
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (textBox, false, 64, 20);
        slider.setRange (-24.0, 24.0, 0.0);
        slider.setColour (juce::Slider::backgroundColourId, backgroundTrack);
        slider.setColour (juce::Slider::trackColourId, valueTrack);
        slider.setColour (juce::Slider::thumbColourId, pointers);
        slider.setSize (440, height);
    }

    // Opaque neutral mid greys come only from the fader cap's body.
    static juce::Rectangle<int> capPixelsBetweenRows (const juce::Image& image, int top, int bottom)
    {
        juce::Rectangle<int> found;

        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255 && isNeutral (c)
                                                             && c.getRed() > 40 && c.getRed() < 215)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });

        return found;
    }

    VarnelLookAndFeel look;
};
} // namespace

TEST_F (FaderLookView, ThumbRadiusInsetsTheTrackTwentyPixelsFromEachEnd)
{
    struct Case { int width, height; };
    for (auto [width, height] : { Case { 1000, 43 }, Case { 440, 20 }, Case { 120, 60 } })
    {
        juce::Slider slider;
        setUp (slider, juce::Slider::LinearHorizontal, height);
        slider.setSize (width, height);

        EXPECT_EQ (look.getSliderThumbRadius (slider), 20);
        EXPECT_FLOAT_EQ (slider.getPositionOfValue (-24.0), 20.0f) << width << " x " << height;
        EXPECT_FLOAT_EQ (slider.getPositionOfValue (24.0), (float) (width - 20)) << width << " x " << height;
    }
}

TEST_F (FaderLookView, TrackIsAQuarterOfTheDrawingAreaHighUpToEightPixels)
{
    struct Case { int height; juce::Slider::TextEntryBoxPosition textBox; float thickness; };
    for (auto [height, textBox, thickness] : { Case { 20, juce::Slider::NoTextBox, 5.0f },
                                               Case { 40, juce::Slider::TextBoxBelow, 5.0f },
                                               Case { 32, juce::Slider::NoTextBox, 8.0f },
                                               Case { 60, juce::Slider::NoTextBox, 8.0f } })
    {
        juce::Slider slider;
        setUp (slider, juce::Slider::LinearHorizontal, height, textBox);
        slider.setValue (-24.0); // an empty value track: only the background track is measured
        const auto image = render (slider);

        // Between the middle tick and the next, far from the cap at the left end.
        float coverage = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            coverage += image.getPixelAt (270, y).getFloatAlpha();

        EXPECT_NEAR (coverage, thickness, 0.1f) << "slider height " << height;
    }
}

TEST_F (FaderLookView, ScaleLabelsFollowTheSlidersLabelSet)
{
    struct Case { int labelSet; std::array<const char*, 5> labels; };
    for (const auto& [labelSet, labels] : { Case { 1, { "-24", "-12", "", "12", "24" } },
                                            Case { 0, { "-100", "25", "", "200", "400" } } })
    {
        SemitoneSlider slider;
        setUp (slider, juce::Slider::LinearHorizontal, 60);
        slider.labelSet = labelSet;
        const auto image = render (slider);

        // The labels as they should read, centred under the ticks at the quarters of the track.
        juce::Image expected (juce::Image::ARGB, 440, 60, true);
        {
            juce::Graphics g (expected);
            g.setFont (g.getCurrentFont().withHorizontalScale (0.85f));
            g.setColour (juce::Colours::lightgrey);

            for (int i = 0; i < 5; ++i)
                g.drawText (labels[(size_t) i], juce::Rectangle<float> (20.0f + 100.0f * (float) i - 16.0f, 42.0f, 32.0f, 9.0f),
                            juce::Justification::centred, true);
        }

        int inked = 0;
        for (int y = 42; y < 60; ++y)
            for (int x = 0; x < 440; ++x)
            {
                ASSERT_EQ (image.getPixelAt (x, y), expected.getPixelAt (x, y)) << "labelSet " << labelSet << " at " << x << ", " << y;
                inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }

        EXPECT_GT (inked, 20) << "labelSet " << labelSet;
    }
}

TEST_F (FaderLookView, CapSitsCentredOnTheValueAndTwoValueSlidersHaveOnlyPointers)
{
    juce::Slider single;
    setUp (single, juce::Slider::LinearHorizontal, 60);
    single.setValue (-12.0); // x = 120
    const auto cap = capPixelsBetweenRows (render (single), 0, 42);

    ASSERT_FALSE (cap.isEmpty());
    EXPECT_NEAR (cap.getCentreX(), 120, 1);
    EXPECT_NEAR (cap.getWidth(), 30, 2);
    EXPECT_NEAR (cap.getCentreY(), 30, 2);

    juce::Slider twoValue;
    setUp (twoValue, juce::Slider::TwoValueHorizontal, 60);
    twoValue.setMinAndMaxValues (-12.0, 12.0);
    const auto image = render (twoValue);

    EXPECT_TRUE (capPixelsBetweenRows (image, 0, 42).isEmpty());

    int pointerPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pointerPixels += image.getPixelAt (x, y) == pointers ? 1 : 0;

    EXPECT_GT (pointerPixels, 50);
}

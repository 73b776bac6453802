#include "SemitoneSlider.h"
#include "SpeedSlider.h"
#include "VarnelLookAndFeel.h"
#include "ViewTestSupport.h"

#include <vector>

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
        // The speed control keeps its own range, in percent.
        if (dynamic_cast<SpeedSlider*> (&slider) == nullptr)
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

        // Between the middle tick and the next, past the label a text box below puts above the
        // track there, far from the cap at the left end.
        float coverage = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            coverage += image.getPixelAt (300, y).getFloatAlpha();

        EXPECT_NEAR (coverage, thickness, 0.1f) << "slider height " << height;
    }
}

TEST_F (FaderLookView, ScaleLabelsFollowTheSlidersLabelSetAndTrack)
{
    SemitoneSlider semitones;
    SpeedSlider speed;
    semitones.labelSet = 1;
    speed.labelSet = 0;

    // Centred under their ticks: the quarters of the track, and on the speed control also the
    // edges of its gap (at 22.5 % and 27.5 % of the 400 pixels).
    struct Label { float x; const char* text; };
    struct Case { SemitoneSlider* slider; std::vector<Label> labels; };
    for (const auto& [slider, labels] : { Case { &semitones, { { 20, "-24" }, { 120, "-12" }, { 320, "12" }, { 420, "24" } } },
                                          Case { &speed, { { 20, "-100" }, { 110, "-26 %" }, { 130, "25" }, { 220, "100 %" },
                                                           { 320, "200" }, { 420, "400" } } } })
    {
        setUp (*slider, juce::Slider::LinearHorizontal, 60);
        const auto image = render (*slider);

        juce::Image expected (juce::Image::ARGB, 440, 60, true);
        {
            juce::Graphics g (expected);
            g.setFont (g.getCurrentFont().withHorizontalScale (0.85f));
            g.setColour (juce::Colours::lightgrey);

            for (const auto& [x, text] : labels)
                g.drawText (text, juce::Rectangle<float> (x - 16.0f, 42.0f, 32.0f, 9.0f), juce::Justification::centred, true);
        }

        int inked = 0;
        for (int y = 42; y < 60; ++y)
            for (int x = 0; x < 440; ++x)
            {
                ASSERT_EQ (image.getPixelAt (x, y), expected.getPixelAt (x, y)) << "labelSet " << slider->labelSet << " at " << x << ", " << y;
                inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }

        EXPECT_GT (inked, 20) << "labelSet " << slider->labelSet;
    }
}

TEST_F (FaderLookView, SpeedTrackBreaksAtItsGapAndTheLabelUnderTheTextBoxMovesAbove)
{
    SemitoneSlider semitones;
    SpeedSlider speed;
    semitones.labelSet = 1;

    // Gap from x = 110 to 130; the track is drawn in the value's colour up to the cap at 320.
    struct Case { SemitoneSlider* slider; bool broken; };
    for (auto [slider, broken] : { Case { &semitones, false }, Case { &speed, true } })
    {
        setUp (*slider, juce::Slider::LinearHorizontal, 60, juce::Slider::TextBoxBelow);
        // Three quarters along: 12 semitones, 200 %.
        slider->setValue (slider == &speed ? 200.0 : 12.0);
        const auto image = render (*slider);

        for (int x : { 100, 107, 133, 140 })
            EXPECT_EQ (image.getPixelAt (x, 18), valueTrack) << "x " << x;
        int track = 0; // the semitones' tick at 120 crosses it
        for (int x = 113; x <= 127; ++x)
            track += image.getPixelAt (x, 18) == valueTrack ? 1 : 0;
        EXPECT_EQ (track, broken ? 0 : 13) << (broken ? "speed" : "semitones");
    }

    // The 100 % label, which the text box would cover, is above the track right of its tick,
    // clear of the cap at 100 % (x = 201 to 239).
    speed.setValue (100.0);
    const auto image = render (speed);
    int inked = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 240; x < 272; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 0 && isNeutral (c) && c.getRed() > 150)
                ++inked;
    EXPECT_GT (inked, 10);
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

/*
 * Draws sliders and progress bars in the application's style. drawLinearSlider strokes the track,
 * with the speed slider's gap cut out, then the value stretch and a centre line. On horizontal
 * sliders it adds a scale of ticks and labels from scaleRow, and then draws a thumb picture placed
 * by capBounds. Ticks are placed through the slider's own valueToProportionOfLength, so they
 * follow the speed slider's uneven layout. A SemitoneSlider chooses its scale row through
 * labelSet; any other slider gets row 0. Progress bars get their text drawn over the base drawing
 * in black or white.
 */
#include "VarnelLookAndFeel.h"

#include "SpeedLaw.h"
#include "SpeedSlider.h"

#include <VarnelResources.h>

#include <vector>

namespace
{
// A value in the slider's own units and the text under its tick; an empty label draws the tick
// alone.
struct Tick
{
    double value;
    const char* label;
};

// Row 0 the speeds, row 1 the semitones, each tick where the slider puts its value.
const std::vector<Tick>& scaleRow (int row)
{
    // Built once on the first call; row must be 0 or 1, which drawLinearSlider ensures by
    // clamping.
    static const std::vector<Tick> rows[2] {
        { { speed_law::fastestReversePercent, "-100" }, { speed_law::slowestReversePercent, "-26 %" },
          { speed_law::slowestForwardPercent, "25" }, { 100.0, "100 %" }, { 200.0, "200" }, { speed_law::fastestForwardPercent, "400" } },
        { { -24.0, "-24" }, { -12.0, "-12" }, { 0.0, "" }, { 12.0, "12" }, { 24.0, "24" } }
    };
    return rows[row];
}
} // namespace

// The thumb picture comes from embedded SVG data and is drawn into capBounds for each value.
VarnelLookAndFeel::VarnelLookAndFeel()
    : thumbDrawable (juce::Drawable::createFromImageData (VarnelResources::SliderHoriThumb_svg,
                                                          (size_t) VarnelResources::SliderHoriThumb_svgSize))
{
}

void VarnelLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                         const juce::String& text)
{
    // The base drawing gets no text, so the text is drawn once, below, in a colour of its own.
    LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, {});
    if (text.isEmpty())
        return;
    // The mean brightness of the two bar colours picks white on dark bars and black on light ones.
    const float brightness = 0.5f * (bar.findColour (juce::ProgressBar::backgroundColourId).getPerceivedBrightness()
                                     + bar.findColour (juce::ProgressBar::foregroundColourId).getPerceivedBrightness());
    g.setColour (brightness < 0.5f ? juce::Colours::white : juce::Colours::black);
    g.setFont ((float) height * 0.6f);
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
}

int VarnelLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return 20;
}

void VarnelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using Slider = juce::Slider;
    using Point = juce::Point<float>;

    // Bar styles fill from the left edge to the value, or from the value down to the bottom, with
    // no thumb or scale.
    if (style == Slider::LinearBar || style == Slider::LinearBarVertical)
    {
        g.setColour (slider.findColour (Slider::trackColourId));
        g.fillRect (style == Slider::LinearBar
                        ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                        : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos));
        return;
    }

    const bool horizontal = slider.isHorizontal();
    const bool twoValue = style == Slider::TwoValueHorizontal || style == Slider::TwoValueVertical;
    const bool threeValue = style == Slider::ThreeValueHorizontal || style == Slider::ThreeValueVertical;

    // A quarter of the thickness, at most 8: height 24 gives 6, height 40 gives 8.
    const float trackWidth = juce::jmin (8.0f, (float) (horizontal ? height : width) * 0.25f);
    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const Point startPoint = horizontal ? Point ((float) x, (float) y + (float) height * 0.5f)
                                        : Point ((float) x + (float) width * 0.5f, (float) (y + height));
    const Point endPoint = horizontal ? Point ((float) (x + width), startPoint.y)
                                      : Point (startPoint.x, (float) y);

    // The speed control's gap breaks the track and its centre line.
    const auto* speedSlider = dynamic_cast<const SpeedSlider*> (&slider);
    // The clip exclusion lasts until restoreState, so only the tracks and centre line are broken.
    // The scale and the thumb are drawn afterwards and may cross the gap. At width 400 the gap
    // runs from x + 90 to x + 110.
    g.saveState();
    if (speedSlider != nullptr && horizontal)
        g.excludeClipRegion (juce::Rectangle<float>::leftTopRightBottom ((float) x + (float) width * (float) SpeedSlider::gapStart, (float) y,
                                                                         (float) x + (float) width * (float) SpeedSlider::gapEnd, (float) (y + height))
                                 .toNearestInt());

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (slider.findColour (Slider::backgroundColourId));
    g.strokePath (backgroundTrack, trackStroke);

    // The multi-value styles put their points on the middle of the component, as V4 does.
    const auto onTrack = [&] (float pos) { return horizontal ? Point (pos, (float) height * 0.5f)
                                                             : Point ((float) width * 0.5f, pos); };
    const bool multiValue = twoValue || threeValue;
    // A single-value slider's stretch runs from the track's start to its value.
    const Point minPoint = multiValue ? onTrack (minSliderPos) : startPoint;
    const Point maxPoint = multiValue ? onTrack (maxSliderPos)
                                      : horizontal ? Point (sliderPos, (float) y + (float) height * 0.5f)
                                                   : Point ((float) x + (float) width * 0.5f, sliderPos);
    const Point thumbPoint = threeValue ? onTrack (sliderPos) : Point();

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    // A three-value slider's stretch runs from the minimum to the middle thumb.
    valueTrack.lineTo (threeValue ? thumbPoint : maxPoint);
    g.setColour (slider.findColour (Slider::trackColourId));
    g.strokePath (valueTrack, trackStroke);

    g.setColour (juce::Colours::black);
    g.drawLine ({ startPoint, endPoint }, 1.0f);
    g.restoreState();

    // Only horizontal faders carry a scale; a vertical track has no room for the label row.
    if (horizontal)
    {
        const auto* snapSlider = dynamic_cast<const SemitoneSlider*> (&slider);
        g.setFont (g.getCurrentFont().withHorizontalScale (0.85f));
        // labelSet is clamped into the two rows that scaleRow holds.
        drawScale (g, slider, startPoint, endPoint.x - startPoint.x, snapSlider != nullptr ? juce::jlimit (0, 1, snapSlider->labelSet) : 0);
    }

    // Two-value styles get only the pointers below, no cap.
    if (! twoValue)
    {
        const Point valuePoint = threeValue ? thumbPoint : maxPoint;
        thumbDrawable->drawWithin (g, capBounds (slider, valuePoint),
                                   juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    if (multiValue)
    {
        const float sr = juce::jmin (trackWidth, (float) (horizontal ? height : width) * 0.4f);
        const auto pointerColour = slider.findColour (Slider::thumbColourId);

        if (horizontal)
        {
            // On a horizontal track the minimum's pointer sits above the centre line, not above
            // the top edge, and the maximum's below it, not past the bottom.
            drawPointer (g, minSliderPos - sr,
                         juce::jmax (0.0f, (float) y + (float) height * 0.5f - trackWidth * 2.0f),
                         trackWidth * 2.0f, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth,
                         juce::jmin ((float) (y + height) - trackWidth * 2.0f, (float) y + (float) height * 0.5f),
                         trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - trackWidth * 2.0f),
                         minSliderPos - trackWidth,
                         trackWidth * 2.0f, pointerColour, 1);
            drawPointer (g, juce::jmin ((float) (x + width) - trackWidth * 2.0f, (float) x + (float) width * 0.5f),
                         maxSliderPos - sr,
                         trackWidth * 2.0f, pointerColour, 3);
        }
    }
}

juce::Rectangle<float> VarnelLookAndFeel::capBounds (juce::Slider& slider, juce::Point<float> value)
{
    // The 54 x 30 drawing squeezed into 34 x 21 pixels puts the cap itself, without its shadow,
    // centred on the value.
    const float radius = (float) getSliderThumbRadius (slider);
    // With radius 20 the box is 34 x 21, running from value.x - 15 to value.x + 19 and from
    // value.y - 9 to value.y + 12.
    return { value.x - 5.0f - 0.5f * radius, value.y - 9.0f, 14.0f + radius, 21.0f };
}

void VarnelLookAndFeel::drawScale (juce::Graphics& g, juce::Slider& slider, juce::Point<float> trackStart, float trackLength, int labelRow)
{
    // The text box's place, to find labels it would cover.
    const auto textBox = getSliderLayout (slider).textBoxBounds.toFloat();

    for (const auto& [value, label] : scaleRow (labelRow))
    {
        const float tx = trackStart.x + trackLength * (float) slider.valueToProportionOfLength (value);

        g.setColour (juce::Colours::black);
        g.drawLine (tx, trackStart.y - 12.0f, tx, trackStart.y + 12.0f, 1.0f);

        // A label the text box would hide goes above the track, right of where the cap covers
        // when the value is on its tick.
        const juce::Rectangle<float> below (tx - 16.0f, trackStart.y + 12.0f, 32.0f, 9.0f);
        const bool hidden = below.intersects (textBox);
        // With radius 20 this is tx + 20, one pixel right of the cap's box when the value sits on
        // the tick.
        const float besideCap = capBounds (slider, { tx, trackStart.y }).getRight() + 1.0f;
        g.setColour (juce::Colours::lightgrey);
        g.drawText (label, hidden ? juce::Rectangle<float> (besideCap, trackStart.y - 13.0f, 32.0f, 9.0f) : below,
                    hidden ? juce::Justification::centredLeft : juce::Justification::centred, true);
    }
}

#include "VarnelLookAndFeel.h"

#include "SemitoneSlider.h"

#include <VarnelResources.h>

VarnelLookAndFeel::VarnelLookAndFeel()
    : thumbDrawable (juce::Drawable::createFromImageData (VarnelResources::SliderHoriThumb_svg,
                                                          (size_t) VarnelResources::SliderHoriThumb_svgSize))
{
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

    const float trackWidth = juce::jmin (8.0f, (float) (horizontal ? height : width) * 0.25f);
    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const Point startPoint = horizontal ? Point ((float) x, (float) y + (float) height * 0.5f)
                                        : Point ((float) x + (float) width * 0.5f, (float) (y + height));
    const Point endPoint = horizontal ? Point ((float) (x + width), startPoint.y)
                                      : Point (startPoint.x, (float) y);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (slider.findColour (Slider::backgroundColourId));
    g.strokePath (backgroundTrack, trackStroke);

    // The multi-value styles put their points on the middle of the component, as V4 does.
    const auto onTrack = [&] (float pos) { return horizontal ? Point (pos, (float) height * 0.5f)
                                                             : Point ((float) width * 0.5f, pos); };
    const bool multiValue = twoValue || threeValue;
    const Point minPoint = multiValue ? onTrack (minSliderPos) : startPoint;
    const Point maxPoint = multiValue ? onTrack (maxSliderPos)
                                      : horizontal ? Point (sliderPos, (float) y + (float) height * 0.5f)
                                                   : Point ((float) x + (float) width * 0.5f, sliderPos);
    const Point thumbPoint = threeValue ? onTrack (sliderPos) : Point();

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (threeValue ? thumbPoint : maxPoint);
    g.setColour (slider.findColour (Slider::trackColourId));
    g.strokePath (valueTrack, trackStroke);

    g.setFont (g.getCurrentFont().withHorizontalScale (0.85f));

    // Only horizontal faders carry a scale; a vertical track has no room for the label row.
    if (horizontal)
    {
        const auto* snapSlider = dynamic_cast<const SemitoneSlider*> (&slider);
        drawScale (g, startPoint, endPoint.x - startPoint.x, snapSlider != nullptr ? juce::jlimit (0, 1, snapSlider->labelSet) : 0);
    }

    g.setColour (juce::Colours::black);
    g.drawLine ({ startPoint, endPoint }, 1.0f);

    if (! twoValue)
    {
        // The 54 x 30 drawing squeezed into 34 x 21 pixels puts the cap itself, without its
        // shadow, centred on the value.
        const Point valuePoint = threeValue ? thumbPoint : maxPoint;
        const float radius = (float) getSliderThumbRadius (slider);
        thumbDrawable->drawWithin (g, { valuePoint.x - 5.0f - 0.5f * radius, valuePoint.y - 9.0f, 14.0f + radius, 21.0f },
                                   juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    if (multiValue)
    {
        const float sr = juce::jmin (trackWidth, (float) (horizontal ? height : width) * 0.4f);
        const auto pointerColour = slider.findColour (Slider::thumbColourId);

        if (horizontal)
        {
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

void VarnelLookAndFeel::drawScale (juce::Graphics& g, juce::Point<float> trackStart, float trackLength, int labelRow) const
{
    const float step = trackLength / 4.0f;

    for (int i = 0; i < 5; ++i)
    {
        const float tx = trackStart.x + step * (float) i;

        g.setColour (juce::Colours::black);
        g.drawLine (tx, trackStart.y - 12.0f, tx, trackStart.y + 12.0f, 1.0f);

        g.setColour (juce::Colours::lightgrey);
        g.drawText (tickLabels[labelRow][i], juce::Rectangle<float> (tx - 16.0f, trackStart.y + 12.0f, 32.0f, 9.0f),
                    juce::Justification::centred, true);
    }
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the linear sliders as mixing-desk faders: a dark track with a centre line, ticks with a
// row of scale labels and a fader cap as the thumb; the speed control's track breaks where its
// gap is. Everything else is LookAndFeel_V4.
class VarnelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    VarnelLookAndFeel();

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    // Also the inset of the track from both ends of the slider area.
    int getSliderThumbRadius (juce::Slider& slider) override;

    // The bar as the framework draws it, its text in black or white, whichever stands out more
    // from the bar's two colours (the framework's own choice lies between them).
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& text) override;

private:
    // Where the fader cap is drawn for a value at that point of the track.
    juce::Rectangle<float> capBounds (juce::Slider& slider, juce::Point<float> value);
    void drawScale (juce::Graphics& g, juce::Slider& slider, juce::Point<float> trackStart, float trackLength, int labelRow);

    const std::unique_ptr<juce::Drawable> thumbDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelLookAndFeel)
};

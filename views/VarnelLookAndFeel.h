#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the linear sliders as mixing-desk faders: a dark track with a centre line, five ticks
// with a row of scale labels and a fader cap as the thumb. Everything else is LookAndFeel_V4.
class VarnelLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    VarnelLookAndFeel();

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    // Also the inset of the track from both ends of the slider area.
    int getSliderThumbRadius (juce::Slider& slider) override;

private:
    void drawScale (juce::Graphics& g, juce::Point<float> trackStart, float trackLength, int labelRow) const;

    // Labels of the ticks at 0, 1/4, 1/2, 3/4 and the whole of a -24..24 track: row 0 the speeds
    // (reverse 100 % at the left), row 1 the semitones.
    const juce::String tickLabels[2][5] { { "-100", "25", "", "200", "400" },
                                          { "-24", "-12", "", "12", "24" } };
    const std::unique_ptr<juce::Drawable> thumbDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelLookAndFeel)
};

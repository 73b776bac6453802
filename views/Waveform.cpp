#include "Waveform.h"

#include <VarnelResources.h>

Waveform::Waveform()
{
    addAndMakeVisible (needle);
    startTimer (40);
}

void Waveform::setSample (const juce::AudioBuffer<float>& samples, const juce::String& name)
{
    setPeaks (reduce (samples, getWidth()), samples.getNumSamples(), name);
}

juce::OwnedArray<ChannelPeaks> Waveform::reduce (const juce::AudioBuffer<float>& samples, int width)
{
    // Without columns there is nothing to reduce to.
    juce::OwnedArray<ChannelPeaks> reduced;
    if (width > 0)
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            reduced.add (new ChannelPeaks (samples.getReadPointer (channel), samples.getNumSamples(), width));
    return reduced;
}

void Waveform::setPeaks (juce::OwnedArray<ChannelPeaks>&& reduced, juce::int64 numSamples, const juce::String& name)
{
    fileName = name;
    peaks.swapWith (reduced);
    totalSamples = numSamples;

    // Without columns or channels paint shows the empty background.
    if (getWidth() > 0 && ! peaks.isEmpty())
    {
        renderBackground();
        renderPeaks();
    }

    rescaleMarkers();
    repaint();
}

void Waveform::setStartMarker (juce::int64 sample)
{
    startMarker = clampMarker (sample);
    startMarkerX = columnOf (startMarker);
    moveNeedleTo (startMarker);
}

void Waveform::setEndMarker (juce::int64 sample)
{
    endMarker = clampMarker (sample);
    endMarkerX = columnOf (endMarker);
}

void Waveform::setPlayPosition (juce::int64 sample)
{
    moveNeedleTo (sample);
}

void Waveform::paint (juce::Graphics& g)
{
    if (peaks.isEmpty())
        renderBackground();

    g.drawImageAt (waveImage, 0, 0);

    g.setColour (juce::Colour (0xc02020e0));
    g.fillRect (0, 0, startMarkerX, getHeight());

    if (endMarkerX > 0)
        g.fillRect (endMarkerX, 0, getWidth() - endMarkerX, getHeight());
}

void Waveform::resized()
{
    viewWidth = getWidth();

    // The image and the peaks wait for the owner's next setSample.
    if (! peaks.isEmpty())
    {
        rescaleMarkers();
        moveNeedleTo (startMarker);
    }
}

void Waveform::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void Waveform::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e);
}

void Waveform::timerCallback()
{
    needle.place (getHeight());
}

// A region may end exactly at totalSamples (its end is exclusive); past that the marker falls
// back to the last sample.
juce::int64 Waveform::clampMarker (juce::int64 sample) const
{
    if (sample <= 0)
        return 0;

    if (sample > totalSamples)
        return juce::jmax<juce::int64> (0, totalSamples - 1);

    return sample;
}

int Waveform::columnOf (juce::int64 sample) const
{
    const auto total = totalSamples.load();
    return total == 0 ? 0 : (int) ((double) sample * viewWidth / (double) total);
}

// The same mapping through the reciprocal, as used after a new sample or size: where the exact
// quotient is whole this can come out one column lower than columnOf.
int Waveform::rescaledColumnOf (juce::int64 sample) const
{
    const auto total = totalSamples.load();
    return total == 0 ? 0 : (int) ((1.0 / (double) total) * ((double) viewWidth * (double) sample));
}

void Waveform::rescaleMarkers()
{
    startMarkerX = rescaledColumnOf (startMarker);
    endMarkerX = rescaledColumnOf (endMarker);
}

void Waveform::moveNeedleTo (juce::int64 sample)
{
    if (sample >= 0 && sample < totalSamples)
        needle.setPosition (columnOf (sample));
}

void Waveform::renderBackground()
{
    if (getWidth() == 0 || getHeight() == 0)
        return;

    // No need to keep the old contents: all of it is painted over.
    if (waveImage.getBounds() != getLocalBounds())
        waveImage = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);

    juce::Graphics g (waveImage);
    g.fillAll (juce::Colours::whitesmoke);

    const auto logo = juce::ImageCache::getFromMemory (VarnelResources::VarnelLogo_png,
                                                       VarnelResources::VarnelLogo_pngSize);
    g.setOpacity (0.4f);
    g.drawImageAt (logo, getWidth() / 2 - logo.getWidth() / 2, getHeight() / 2 - logo.getHeight() / 2);
    g.setOpacity (1.0f);
}

void Waveform::renderPeaks()
{
    juce::Graphics g (waveImage);
    const int band = waveImage.getHeight() / peaks.size();

    for (int i = 0; i < peaks.size(); ++i)
    {
        const auto& channel = *peaks.getUnchecked (i);
        const float* value = channel.values;

        // The upper edge left to right, then the mirrored lower edge back.
        juce::Path shape;
        shape.preallocateSpace (6 * channel.size + 1);
        shape.startNewSubPath (0.0f, value[0]);

        for (int x = 1; x < channel.size; ++x)
            shape.lineTo ((float) x, value[x]);

        for (int x = channel.size - 1; x >= 0; --x)
            shape.lineTo ((float) x, -value[x]);

        shape.closeSubPath();

        // Amplitude 1 reaches the band's edges; louder values are not clipped to it. A single
        // column would make the horizontal mapping singular, so it is stretched from one.
        const float top = (float) (i * band);
        const float bottom = (float) ((i + 1) * band);
        const float lastColumn = (float) juce::jmax (1, channel.size - 1);
        g.setColour (juce::Colours::black);
        g.fillPath (shape, juce::AffineTransform::fromTargetPoints (0.0f, -1.0f, 0.0f, top,
                                                                    0.0f, 1.0f, 0.0f, bottom,
                                                                    lastColumn, -1.0f, (float) getWidth(), top));

        if (i < peaks.size() - 1)
        {
            g.setColour (juce::Colours::lightgrey);
            g.drawLine (0.0f, bottom, (float) getWidth(), bottom, 1.0f);
        }
    }

    g.setColour (juce::Colours::darkgreen);
    g.drawSingleLineText (fileName, 6, 10);
}

#pragma once

#include "ChannelPeaks.h"
#include "Needle.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The loaded sample as one filled peak envelope per channel over the logo, with the file name,
// the region between the two markers left unshaded and the play position needle on top.
// Everything is drawn once per setSample into a cached image; paint only copies it and shades.
class Waveform final : public juce::Component,
                       private juce::Timer
{
public:
    Waveform();

    // Message thread. Reduces the sample to peaks for the current width and renders them; the
    // buffer is not kept. Called again by the owner after every resize.
    void setSample (const juce::AudioBuffer<float>& samples, const juce::String& name);

    // Any thread: the sample reduced to peaks for `width` columns, as setPeaks takes them.
    static juce::OwnedArray<ChannelPeaks> reduce (const juce::AudioBuffer<float>& samples, int width);

    // Message thread. Shows peaks reduced elsewhere for a sample of numSamples frames; peaks made
    // for another width are stretched to this one.
    void setPeaks (juce::OwnedArray<ChannelPeaks>&& reduced, juce::int64 numSamples, const juce::String& name);

    // Message thread. Neither repaints; the setter of the start marker also moves the needle.
    void setStartMarker (juce::int64 sample);
    void setEndMarker (juce::int64 sample);

    // Audio thread: the read position of the block just played. Positions outside the sample
    // are ignored.
    void setPlayPosition (juce::int64 sample);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Marker setting and seeking belong to the parent, which gets the events unchanged.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // Pixel columns of the markers, read by the parent's mouse handling. No shading right of
    // the end marker while its column is 0.
    int startMarkerX = 0;
    int endMarkerX = 0;

private:
    void timerCallback() override;

    juce::int64 clampMarker (juce::int64 sample) const;
    int columnOf (juce::int64 sample) const;
    int rescaledColumnOf (juce::int64 sample) const;
    void rescaleMarkers();
    void moveNeedleTo (juce::int64 sample);
    void renderBackground();
    void renderPeaks();

    // Written on the message thread, read by setPlayPosition on the audio thread.
    std::atomic<juce::int64> totalSamples { 0 };
    std::atomic<int> viewWidth { 0 };

    juce::int64 startMarker = 0;
    juce::int64 endMarker = 0;
    Needle needle;
    juce::OwnedArray<ChannelPeaks> peaks;
    juce::Image waveImage { juce::Image::RGB, 32, 32, false };
    juce::String fileName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveform)
};

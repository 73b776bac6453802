#pragma once

#include "NamedLoops.h"
#include "Needle.h"
#include "PeakCache.h"
#include "WaveformViewport.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// The loaded sample as the lowest and highest value of each pixel column per channel, and its RMS
// level there, at any zoom (the logo shows while nothing is loaded): the region between the two markers unshaded, the named loops as labelled
// spans along the top, a time ruler along the bottom and the play position needle on top.
//
// The mouse wheel zooms around the pointer, SHIFT + wheel (or a sideways wheel) scrolls, and
// dragging the ruler drags the sample along with the pointer; everything else the mouse does goes
// to the region's mouse handler (marker setting and seeking), which maps columns to frames
// through viewport().
//
// Message thread only: the owner hands it the play position it polls from the player.
class Waveform final : public juce::Component,
                       public juce::TooltipClient
{
public:
    static constexpr int rulerHeight = 18;

    Waveform();

    // Message thread. Copies the samples and builds their peaks here: for short samples only.
    void setSample (const juce::AudioBuffer<float>& samples, const juce::String& name, double sampleRate = 44100.0);

    // Message thread. Shows a sample whose peaks were built elsewhere (PeakCache::build may run
    // on any thread), whole, or laid out for a sample still being decoded.
    void setPeaks (PeakCache&& peaks, const juce::String& name);

    // Message thread. The frames before `frames` of the sample shown are decoded: the waveform
    // draws them, a slice at a time so that a long sample decoded at once takes a few calls; the
    // rest shows as still to come.
    void showDecodedUpTo (juce::int64 frames);

    // Neither repaints; the setter of the start marker also moves the needle.
    void setStartMarker (juce::int64 sample);
    void setEndMarker (juce::int64 sample);

    // The play position, shown at once; the view pages along with it unless the user scrolled
    // away. Positions outside the sample are ignored.
    void setPlayPosition (juce::int64 sample);

    // Message thread. The beats and the bars' first beats, in frames and in order: drawn as faint
    // lines, the bars darker and numbered, each only while its lines stand apart at the zoom.
    void setBeats (std::vector<juce::int64> beats, std::vector<juce::int64> bars);

    // Message thread. Loops as (name, start, end) in frames; `active` indexes the highlighted
    // one (any other value highlights none).
    void setLoops (std::vector<NamedLoop> loops, int active);

    // Message thread: halve or double the visible span around the needle, or the middle of the
    // view while the needle is outside it; show the whole sample again.
    void zoomIn();
    void zoomOut();
    void showAll();
    // The frames from first to last, whole, with a little room either side.
    void showSpan (juce::int64 first, juce::int64 last);

    const WaveformViewport& viewport() const noexcept { return view; }

    // Takes the presses, drags and releases off the ruler, in this component's coordinates; it
    // must outlive this component or be set to null first.
    void setRegionMouse (juce::MouseListener* handler) noexcept { regionMouse = handler; }

    // Pixel columns of the markers in the current view; outside it they lie below 0 or at or past
    // the width.
    int startMarkerX() const noexcept { return view.columnOf (startMarker); }
    int endMarkerX() const noexcept { return view.columnOf (endMarker); }

    // The whole name of the loop under the mouse, which its label may cut.
    juce::String getTooltip() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    juce::int64 clampMarker (juce::int64 sample) const;
    void zoomAroundNeedle (double factor);
    void viewChanged();
    void showPlayPosition();
    juce::Rectangle<int> rulerStrip() const;
    juce::Rectangle<int> wavesArea() const { return getLocalBounds().withTrimmedBottom (rulerStrip().getHeight()); }
    void paintBackground (juce::Graphics& g) const;
    void paintChannels (juce::Graphics& g, juce::Rectangle<int> area) const;
    void paintBeats (juce::Graphics& g, juce::Rectangle<int> area) const;

    juce::MouseListener* regionMouse = nullptr;
    juce::int64 totalFrames = 0;
    juce::int64 playPosition = 0;

    WaveformViewport view;
    PeakCache peaks;
    juce::int64 startMarker = 0;
    juce::int64 endMarker = 0;
    std::vector<NamedLoop> loops;
    std::vector<juce::int64> beats, bars;
    int activeLoop = -1;
    Needle needle;
    juce::String fileName;
    // Where the last event of a drag on the ruler was; empty while none goes on.
    std::optional<float> rulerDragX;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveform)
};

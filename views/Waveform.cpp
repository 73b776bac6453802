#include "Waveform.h"
#include "TimeRuler.h"

#include <VarnelResources.h>

#include <cmath>

namespace
{
const juce::Colour shading { 0xc02020e0 };
// The peaks beyond the RMS level.
const juce::Colour peakGrey { 0xff9a9a9a };
const juce::Colour beatLine { 0x1a000000 }, barLine { 0x4d000000 };
// Lines closer than this many columns would hide the waves: they are left out at such a zoom.
constexpr int fewestColumnsApart = 6;
// Over what is not decoded yet.
const juce::Colour toCome { 0x30000000 };

// Frames a call of showDecodedUpTo takes in: a few milliseconds of the message thread's time.
constexpr juce::int64 framesTakenInAtOnce = 1 << 21;
} // namespace

Waveform::Waveform()
{
    addAndMakeVisible (needle);
}

void Waveform::setSample (const juce::AudioBuffer<float>& samples, const juce::String& name, double sampleRate)
{
    setPeaks (PeakCache::build (std::make_shared<const juce::AudioBuffer<float>> (samples), sampleRate), name);
}

void Waveform::setPeaks (PeakCache&& built, const juce::String& name)
{
    fileName = name;
    peaks = std::move (built);
    totalFrames = peaks.numFrames();
    view.setLength (peaks.numFrames());
    startMarker = clampMarker (startMarker);
    endMarker = clampMarker (endMarker);
    showPlayPosition();
    repaint();
}

void Waveform::showDecodedUpTo (juce::int64 frames)
{
    const juce::int64 before = peaks.framesIn();
    peaks.extendTo (std::min (frames, before + framesTakenInAtOnce));
    if (peaks.framesIn() == before)
        return;
    const int from = juce::jlimit (0, getWidth(), view.columnOf (before));
    repaint (from, 0, getWidth() - from, getHeight());
}

void Waveform::setStartMarker (juce::int64 sample)
{
    startMarker = clampMarker (sample);
    if (startMarker < totalFrames)
        playPosition = startMarker;
    showPlayPosition();
}

void Waveform::setEndMarker (juce::int64 sample)
{
    endMarker = clampMarker (sample);
}

void Waveform::setPlayPosition (juce::int64 sample)
{
    if (sample < 0 || sample >= totalFrames)
        return;
    playPosition = sample;
    if (view.follow (playPosition))
        repaint();
    showPlayPosition();
}

void Waveform::setBeats (std::vector<juce::int64> newBeats, std::vector<juce::int64> newBars)
{
    if (newBeats == beats && newBars == bars)
        return;
    beats = std::move (newBeats);
    bars = std::move (newBars);
    repaint();
}

void Waveform::setLoops (std::vector<NamedLoop> newLoops, int active)
{
    loops = std::move (newLoops);
    activeLoop = active;
    repaint();
}

void Waveform::zoomIn()
{
    zoomAroundNeedle (0.5);
}

void Waveform::zoomOut()
{
    zoomAroundNeedle (2.0);
}

void Waveform::showAll()
{
    view.showAll();
    viewChanged();
}

void Waveform::showSpan (juce::int64 first, juce::int64 last)
{
    view.showSpan (first, last);
    viewChanged();
}

void Waveform::zoomAroundNeedle (double factor)
{
    const auto position = playPosition;
    const double x = view.isVisible (position) ? (double) view.columnOf (position) : getWidth() / 2.0;
    view.zoomAround (x, factor);
    viewChanged();
}

void Waveform::viewChanged()
{
    showPlayPosition();
    repaint();
}

juce::String Waveform::getTooltip()
{
    const int index = named_loops::at (getMouseXYRelative(), wavesArea(), view, loops);
    return index >= 0 ? loops[(size_t) index].name : juce::String();
}

void Waveform::paint (juce::Graphics& g)
{
    paintBackground (g);

    const auto ruler = rulerStrip();
    const auto waves = wavesArea();
    if (peaks.numChannels() > 0)
        paintChannels (g, waves);
    paintBeats (g, waves);
    if (peaks.framesIn() < peaks.numFrames())
    {
        const int decodedX = juce::jlimit (0, getWidth(), view.columnOf (peaks.framesIn()));
        g.setColour (toCome);
        g.fillRect (waves.withLeft (decodedX));
    }

    if (peaks.numFrames() > 0)
        time_ruler::draw (g, ruler, view, peaks.sampleRate());

    // Nothing is shaded right of an end marker at frame 0: no region has been set.
    g.setColour (shading);
    g.fillRect (0, 0, juce::jlimit (0, getWidth(), startMarkerX()), getHeight());
    if (endMarker > 0)
    {
        const int endX = juce::jlimit (0, getWidth(), endMarkerX());
        g.fillRect (endX, 0, getWidth() - endX, getHeight());
    }

    named_loops::draw (g, waves, view, loops, activeLoop);

    g.setColour (juce::Colours::darkgreen);
    g.setFont (juce::Font (12.0f));
    g.drawSingleLineText (fileName, 6, waves.getBottom() - 5);
}

void Waveform::paintBackground (juce::Graphics& g) const
{
    g.fillAll (juce::Colours::whitesmoke);
    // The logo fills the empty view only: over a sample it would hide the waves.
    if (totalFrames > 0)
        return;
    const auto logo = juce::ImageCache::getFromMemory (VarnelResources::VarnelLogo_png, VarnelResources::VarnelLogo_pngSize);
    g.setOpacity (0.4f);
    g.drawImageAt (logo, getWidth() / 2 - logo.getWidth() / 2, getHeight() / 2 - logo.getHeight() / 2);
    g.setOpacity (1.0f);
}

// One bar per column from the channel's lowest to its highest value there, at least a row high
// where there are frames, in grey, and over it in black the part within the column's RMS level
// either way: loud, compressed music whose peaks fill the band still shows its beats and phrases.
// Amplitude 1 reaches the band's edges and louder values stop there.
// Only the columns inside the clip are looked up: the needle's moves repaint two columns.
void Waveform::paintChannels (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const int channels = peaks.numChannels();
    const int band = area.getHeight() / channels;
    if (band == 0)
        return;

    // Far out, column edges move to the cache's finest bucket edges, at most a sixteenth of a
    // column away: the sample itself, scattered over gigabytes, is then never read.
    const juce::int64 grain = view.framesPerPixel() >= 16 << PeakCache::firstLevelShift ? 1 << PeakCache::firstLevelShift : 1;
    const auto snapped = [grain] (juce::int64 frame) { return frame / grain * grain; };

    const auto clip = g.getClipBounds().getIntersection (area);

    for (int channel = 0; channel < channels; ++channel)
    {
        const int top = area.getY() + channel * band;
        const int bottom = top + band;
        const double middle = top + band / 2.0;
        const double halfBand = band / 2.0;

        // The rows from value `highest` down to `lowest`, at least one.
        const auto rows = [&] (float highest, float lowest) {
            const int high = juce::jlimit (top, bottom - 1, (int) std::floor (middle - highest * halfBand));
            const int low = juce::jlimit (high + 1, bottom, (int) std::ceil (middle - lowest * halfBand));
            return juce::Range<int> (high, low);
        };
        for (int x = clip.getX(); x < clip.getRight(); ++x)
        {
            const auto first = view.frameAt (x);
            const auto span = peaks.span (channel, snapped (first), juce::jmax (first + 1, snapped (view.frameAt (x + 1))));
            if (first >= peaks.framesIn())
                break;

            const auto& range = span.range;
            const auto peak = rows (range.getEnd(), range.getStart());
            g.setColour (peakGrey);
            g.fillRect (x, peak.getStart(), 1, peak.getLength());
            const auto level = rows (juce::jlimit (range.getStart(), range.getEnd(), span.rms),
                                     juce::jlimit (range.getStart(), range.getEnd(), -span.rms));
            g.setColour (juce::Colours::black);
            g.fillRect (x, level.getStart(), 1, level.getLength());
        }

        if (channel < channels - 1)
        {
            g.setColour (juce::Colours::lightgrey);
            g.fillRect (area.getX(), bottom - 1, area.getWidth(), 1);
        }
    }
}

void Waveform::paintBeats (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto apart = [this] (const std::vector<juce::int64>& frames) {
        return frames.size() < 2
            || (double) (frames.back() - frames.front()) / (double) (frames.size() - 1) >= fewestColumnsApart * view.framesPerPixel();
    };
    const auto clip = g.getClipBounds();
    const auto visible = [&] (int x) { return x >= clip.getX() - 30 && x < clip.getRight(); };
    if (apart (beats))
    {
        g.setColour (beatLine);
        for (const auto frame : beats)
            if (const int x = view.columnOf (frame); visible (x))
                g.fillRect (x, area.getY(), 1, area.getHeight());
    }
    if (! apart (bars))
        return;
    g.setFont (juce::Font (10.0f));
    for (size_t bar = 0; bar < bars.size(); ++bar)
        if (const int x = view.columnOf (bars[bar]); visible (x))
        {
            g.setColour (barLine);
            g.fillRect (x, area.getY(), 1, area.getHeight());
            g.drawSingleLineText (juce::String (bar + 1), x + 3, area.getBottom() - 18);
        }
}

void Waveform::resized()
{
    view.setWidth (getWidth());
    // A new size shows the start marker's frame again, as the player does after a stop.
    if (startMarker < totalFrames)
        playPosition = startMarker;
    showPlayPosition();
}

juce::Rectangle<int> Waveform::rulerStrip() const
{
    return getLocalBounds().removeFromBottom (juce::jmin (rulerHeight, getHeight()));
}

void Waveform::mouseDown (const juce::MouseEvent& e)
{
    if (view.length() > 0 && rulerStrip().contains (e.getPosition()))
    {
        rulerDragX = e.position.x;
        return;
    }

    if (regionMouse != nullptr)
        regionMouse->mouseDown (e);
}

void Waveform::mouseDrag (const juce::MouseEvent& e)
{
    if (rulerDragX)
    {
        view.scrollBy (*rulerDragX - e.position.x);
        rulerDragX = e.position.x;
        viewChanged();
        return;
    }

    if (regionMouse != nullptr)
        regionMouse->mouseDrag (e);
}

void Waveform::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (rulerDragX, std::nullopt))
        return;

    if (regionMouse != nullptr)
        regionMouse->mouseUp (e);
}

void Waveform::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool sideways = e.mods.isShiftDown() || (wheel.deltaY == 0.0f && wheel.deltaX != 0.0f);
    const float along = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;

    // A notch of a usual wheel is about 0.2: it scrolls a tenth of the view or zooms by a third.
    if (sideways)
        view.scrollBy (-along * getWidth() / 2.0);
    else
        view.zoomAround (e.position.x, std::exp2 (-2.0 * wheel.deltaY));

    viewChanged();
}

// A region may end exactly at the sample's end (its end is exclusive); past that the marker falls
// back to the last frame.
juce::int64 Waveform::clampMarker (juce::int64 sample) const
{
    const auto total = totalFrames;
    if (sample <= 0)
        return 0;

    if (sample > total)
        return juce::jmax<juce::int64> (0, total - 1);

    return sample;
}

void Waveform::showPlayPosition()
{
    needle.setVisible (totalFrames == 0 || view.isVisible (playPosition));
    needle.place (totalFrames == 0 ? 0 : view.columnOf (playPosition), getHeight());
}

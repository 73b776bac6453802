// Renders every view of the main window into one PNG so that it can be looked at: the waveform
// with a stereo sample, a region and the needle, the three faders and the mix knob with the
// look and feel, below them the logo, the window icon and the fader cap, and at the bottom the
// waveform zoomed in to two seconds with three named loops (the last one active) and its ruler,
// below it the loop list (full and empty), the time display, the trainer panel (with a status
// and with a problem) and the key list, each at the smallest size its header gives.
// Usage: varnel_views_picture [output.png]   (default: views.png in the build folder)

#include "KeyList.h"
#include "LoopList.h"
#include "MixSlider.h"
#include "SemitoneSlider.h"
#include "SpeedSlider.h"
#include "TimeDisplay.h"
#include "TrainerPanel.h"
#include "VarnelLookAndFeel.h"
#include "Waveform.h"

#include <VarnelResources.h>

#include <cmath>
#include <cstdio>

namespace
{
// Eight seconds at 44.1 kHz: decaying tone bursts on the left, a swelling chord on the right.
juce::AudioBuffer<float> demoSample()
{
    // 8 s at 44100 Hz is 352800 frames per channel.
    constexpr int rate = 44100, length = 8 * rate;
    juce::AudioBuffer<float> sample (2, length);

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        // beat is the time since the last half-second, so the burst restarts twice a second.
        // exp(-9 × beat) falls from 1 to about 0.011 by the next restart.
        const double beat = std::fmod (t, 0.5);
        // The slow sine sets each burst's height between 0.15 and 0.95.
        const double burst = std::exp (-beat * 9.0) * (0.55 + 0.4 * std::sin (t * 0.9));
        // sin² of pi·t/8 rises from 0 at 0 s to 1 at 4 s and falls back to 0 at 8 s, so the swell
        // runs from 0.15 to 0.85.
        const double swell = 0.15 + 0.7 * std::pow (std::sin (juce::MathConstants<double>::pi * t / 8.0), 2.0);

        sample.setSample (0, i, (float) (burst * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
        // The right channel peaks at no more than 0.85 × (0.5 + 0.4) = 0.765, and the left at no
        // more than 0.95, so neither clips.
        sample.setSample (1, i, (float) (swell * (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)
                                                  + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 415.3 * t))));
    }

    return sample;
}

// The lower part of the main window at its start size, with the colours the main component sets.
class MainWindowMock final : public juce::Component
{
public:
    MainWindowMock()
    {
        // Set on the look and feel, these colours reach every child once setLookAndFeel is called
        // below. speed then overrides its own thumb colour.
        look.setColour (juce::Slider::thumbColourId, juce::Colour (0xff87cefa));
        look.setColour (juce::Slider::trackColourId, juce::Colour (0xff202028));
        look.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff202028));
        look.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::black);
        look.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff555555));

        // The casts give the three slider types one common element type for the initializer list.
        for (auto* slider : { (juce::Slider*) &pitch, (juce::Slider*) &formant, (juce::Slider*) &speed })
        {
            slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
            addAndMakeVisible (*slider);
        }

        // An interval of 0 makes the semitone sliders continuous.
        for (auto* slider : { &pitch, &formant })
            slider->setRange (-24.0, 24.0, 0.0);
        speed.setTextValueSuffix ("%");
        speed.setColour (juce::Slider::thumbColourId, juce::Colour (0xffb0c4de));
        pitch.labelSet = 1;
        formant.labelSet = 1;
        // The values come after setRange. With JUCE's default 0 to 10 range, formant's -2 would be
        // clamped to 0.
        pitch.setValue (3.5);
        formant.setValue (-2.0);
        speed.setValue (50.0);

        mix.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        mix.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 48, 16);
        // Again the range comes first, so the 0.35 below keeps its fraction.
        mix.setRange (0.0, 1.0, 0.0);
        mix.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::cyan);
        mix.setValue (0.35);
        addAndMakeVisible (mix);

        const char* names[] = { "pitch", "formant", "speed" };
        for (int i = 0; i < 3; ++i)
        {
            labels[i].setText (names[i], juce::dontSendNotification);
            labels[i].setColour (juce::Label::textColourId, juce::Colour (0xff64c8e0));
            labels[i].setJustificationType (juce::Justification::centredRight);
            addAndMakeVisible (labels[i]);
        }

        addAndMakeVisible (waveform);
        setLookAndFeel (&look);

        // Children use fixed positions within this 1000 × 512 size. The faders are 55 rows apart,
        // and each label is offset 8 rows down from its fader.
        setSize (1000, 512);
        waveform.setBounds (4, 4, 992, 244);
        pitch.setBounds (0, 266, 1000, 43);
        formant.setBounds (0, 321, 1000, 43);
        speed.setBounds (0, 376, 1000, 43);
        for (int i = 0; i < 3; ++i)
            labels[i].setBounds (330, 274 + 55 * i, 120, 55);
        mix.setBounds (778, 429, 70, 71);
    }

    ~MainWindowMock() override
    {
        // The look member is destroyed before the Component base, so the base must stop pointing
        // at it first.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // The gradient starts 200 rows above the bottom and ends 232 rows below that start. At 512
        // rows it runs from row 312 to 544, past the bottom edge. jmax keeps the start at 0 on
        // short windows.
        const float y0 = (float) juce::jmax (0, getHeight() - 200);
        g.setGradientFill ({ juce::Colour (0xff3c465a), 0.0f, y0, juce::Colour (0xff000010), 0.0f, y0 + 232.0f, false });
        g.fillAll();
    }

    VarnelLookAndFeel look;
    Waveform waveform;
    SemitoneSlider pitch, formant;
    SpeedSlider speed;
    MixSlider mix;
    juce::Label labels[3];
};

// The text is drawn with its baseline at y, which is why callers pass a y a few rows above the
// picture it labels.
void caption (juce::Graphics& g, const juce::String& text, int x, int y, juce::Colour colour = juce::Colours::black)
{
    g.setColour (colour);
    g.setFont (14.0f);
    g.drawSingleLineText (text, x, y);
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File output (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File (VARNEL_VIEWS_PICTURE_DEFAULT));

    MainWindowMock window;
    const auto sample = demoSample();
    window.waveform.setSample (sample, "demo-stereo.wav");
    // At 352800 frames, the region runs from frame 70560 (1.6 s) to 264600 (6 s), and the needle
    // is at 158760 (3.6 s).
    window.waveform.setStartMarker (sample.getNumSamples() / 5);
    window.waveform.setEndMarker (sample.getNumSamples() * 3 / 4);
    window.waveform.setPlayPosition (sample.getNumSamples() * 9 / 20);

    constexpr double rate = 44100.0;
    // Converts seconds to a frame at 44100 Hz, truncating; for example, at(2.9) is 127890.
    const auto at = [] (double seconds) { return (juce::int64) (seconds * rate); };
    Waveform zoomed;
    zoomed.setSize (992, 244);
    zoomed.setSample (sample, "demo-stereo.wav", rate);
    zoomed.setEndMarker (at (4.4));
    zoomed.setStartMarker (at (2.9));
    zoomed.zoomIn();
    zoomed.zoomIn(); // two seconds around the needle at the start marker
    // Index 2 makes "chorus" the active loop, as the caption below says.
    zoomed.setLoops ({ { "bar 3", at (1.5), at (2.6) }, { "fill", at (2.4), at (3.1) }, { "chorus", at (3.0), at (5.5) } }, 2);
    zoomed.setPlayPosition (at (3.4));

    // The needles are placed by the views' own timers.
    for (auto* needle : { window.waveform.getChildComponent (0), zoomed.getChildComponent (0) })
    {
        // Each needle gets up to two seconds of message loop until its timer has given it a
        // height. The extra 100 ms afterwards lets pending repaints and timers run before the
        // snapshots.
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        while (needle->getHeight() == 0 && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    LoopList loops, noLoops;
    loops.setSize (LoopList::minimumWidth + 40, 5 * LoopList::rowHeight);
    loops.setLoops ({ { "intro", at (0.0), at (2.5) }, { "bar 3", at (1.5), at (2.6) }, { "fill", at (2.4), at (3.1) },
                      { "chorus with a long name that will not fit", at (3.0), at (65.5) } },
                    1, rate);
    noLoops.setSize (LoopList::minimumWidth, 2 * LoopList::rowHeight);
    // -1 marks no loop as active in an empty list.
    noLoops.setLoops ({}, -1, rate);

    TimeDisplay times;
    times.setSize (TimeDisplay::minimumWidth, TimeDisplay::minimumHeight);
    // The same play, start and end times as the zoomed waveform, so the display matches that view.
    times.setTimes (at (3.4), at (2.9), at (4.4), sample.getNumSamples(), rate);

    TrainerPanel trainer, troubled;
    for (auto* panel : { &trainer, &troubled })
    {
        panel->setSize (TrainerPanel::minimumWidth, TrainerPanel::minimumHeight);
        panel->setSettings ({ 60.0, 2.5, 3, 100.0 });
    }
    trainer.setOn (true);
    // fromUTF8 reads the escaped bytes as UTF-8 rather than as single characters.
    trainer.setStatus (juce::String::fromUTF8 ("repeat 3 of 10 \xc2\xb7 65 %"));
    troubled.showProblem ("the step never reaches the target");

    KeyList keys ({ { "Space", "play / stop" }, { "M", "keep the region as a loop" }, { "1 ... 9", "select a loop" },
                    { "T", "speed trainer on / off" }, { "?", "show these keys" } });

    // 512 rows of window, a 300-row band for the resources, 280 for the zoomed waveform and 250
    // for the smaller views: 1342 in all.
    juce::Image picture (juce::Image::RGB, 1000, 512 + 300 + 280 + 250, true);
    {
        juce::Graphics g (picture);
        g.drawImageAt (window.createComponentSnapshot (window.getLocalBounds()), 0, 0);

        g.setColour (juce::Colour (0xffdcdcdc));
        g.fillRect (0, 512, 1000, 300);

        const auto logo = juce::ImageCache::getFromMemory (VarnelResources::VarnelLogo_png, VarnelResources::VarnelLogo_pngSize);
        const auto icon = juce::ImageCache::getFromMemory (VarnelResources::VarnelIcon_png, VarnelResources::VarnelIcon_pngSize);
        const auto cap = juce::Drawable::createFromImageData (VarnelResources::SliderHoriThumb_svg,
                                                              (size_t) VarnelResources::SliderHoriThumb_svgSize);

        g.setColour (juce::Colours::whitesmoke);
        g.fillRect (20, 540, 200, 100);
        g.fillRect (20, 680, 200, 100);
        g.drawImageAt (logo, 37, 553);
        // The second logo draws at 40 % opacity. Opacity is set back to 1 so that every later draw
        // is opaque.
        g.setOpacity (0.4f);
        g.drawImageAt (logo, 37, 693);
        g.setOpacity (1.0f);
        caption (g, "logo on whitesmoke", 20, 533);
        caption (g, "logo at 40 % (as in the waveform)", 20, 673);

        g.drawImageAt (icon, 260, 540);
        caption (g, "window icon 256 x 256", 260, 533);

        g.setColour (juce::Colour (0xff202028));
        g.fillRect (560, 540, 260, 150);
        // 216 × 120 is four times the 54 × 30 drawn at 1 x.
        cap->drawWithin (g, { 580.0f, 560.0f, 216.0f, 120.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
        caption (g, "fader cap at 4 x", 560, 533);
        cap->drawWithin (g, { 580.0f, 720.0f, 54.0f, 30.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
        cap->drawWithin (g, { 660.0f, 724.0f, 34.0f, 21.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
        caption (g, "1 x and as drawn on a fader (34 x 21)", 560, 713);

        g.setColour (juce::Colour (0xffdcdcdc));
        // This band covers rows 812 to 1091. The 244-row zoomed snapshot at row 840 ends at row
        // 1083, inside it.
        g.fillRect (0, 812, 1000, 280);
        caption (g, "zoomed to two seconds, three named loops, \"chorus\" active", 4, 830);
        g.drawImageAt (zoomed.createComponentSnapshot (zoomed.getLocalBounds()), 4, 840);

        // On the window's background, as they will be laid out.
        g.setGradientFill ({ juce::Colour (0xff3c465a), 0.0f, 1092.0f, juce::Colour (0xff000010), 0.0f, 1342.0f, false });
        // The band and its gradient both span rows 1092 to 1342, the last 250 rows of the picture.
        g.fillRect (0, 1092, 1000, 250);
        const auto light = juce::Colour (0xffd3d3d3);
        // Snapshots a view at its own size and draws it with its top left at (x, y).
        const auto place = [&g] (juce::Component& view, int x, int y) {
            g.drawImageAt (view.createComponentSnapshot (view.getLocalBounds()), x, y);
        };
        caption (g, "loop list, \"bar 3\" active; empty", 10, 1110, light);
        place (loops, 10, 1118);
        place (noLoops, 10, 1236);
        caption (g, "time display", 340, 1110, light);
        place (times, 340, 1118);
        caption (g, "trainer on, with a status; off, with a problem", 340, 1178, light);
        place (trainer, 340, 1186);
        place (troubled, 340, 1256);
        caption (g, "key list", 760, 1110, light);
        place (keys, 760, 1118);
    }

    // A FileOutputStream on an existing file writes at its end. Seeking to 0 and truncating makes
    // the PNG replace the old contents, with none of the old bytes left after it.
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
        || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
    {
        // Any failure to open, rewind, truncate or encode exits with status 1.
        std::fprintf (stderr, "could not write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }

    // On success the full path is printed so the picture can be found.
    std::printf ("%s\n", output.getFullPathName().toRawUTF8());
    return 0;
}

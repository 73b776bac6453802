// Renders the main window's content into a PNG so that it can be looked at: a stereo sample
// loaded, three loops kept with the mouse and the "m" key, the first one selected and the view
// zoomed in once around it, the controls at their start values.
// Usage: varnel_app_picture [output.png [audio file [WIDTHxHEIGHT]]]   (default: app.png in the
// build folder, a generated two-second stereo sample when the name is empty or missing, and the
// window's first size)

#include "MainContentComponent.h"

#include <cmath>
#include <cstdio>

namespace
{
// Two seconds at 48 kHz: tone bursts on the left, a swelling chord on the right.
juce::File writeDemoSample (const juce::File& file)
{
    constexpr int rate = 48000, length = 2 * rate;
    const double twoPi = juce::MathConstants<double>::twoPi;
    juce::AudioBuffer<float> sample (2, length);

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        const double burst = std::exp (-std::fmod (t, 0.25) * 14.0) * 0.9;
        const double swell = 0.2 + 0.6 * std::pow (std::sin (juce::MathConstants<double>::pi * t / 2.0), 2.0);
        sample.setSample (0, i, (float) (burst * std::sin (twoPi * 220.0 * t)));
        sample.setSample (1, i, (float) (swell * (0.5 * std::sin (twoPi * 330.0 * t) + 0.4 * std::sin (twoPi * 415.3 * t))));
    }

    juce::WavAudioFormat wav;
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (sample, 0, length);
    return file;
}

// A press on the waveform, which hands it on to the main component.
void pressOnWaveform (Waveform& waveform, float x, juce::ModifierKeys mods)
{
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { x, 100.0f }, mods, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &waveform, &waveform, juce::Time(), { x, 100.0f }, juce::Time(), 1, false);
    waveform.mouseDown (event);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : VARNEL_APP_PICTURE_DEFAULT));
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("varnel-app-picture-" + juce::Uuid().toString());
    scratch.createDirectory();
    const auto input = argc > 2 && *argv[2] != 0 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])
                                : writeDemoSample (scratch.getChildFile ("demo-stereo.wav"));

    bool loaded = false;
    {
        // The preferences go to the scratch folder, and the device stays closed: the sample is
        // decoded as for a 48 kHz device.
        AppModel model (scratch);
        MainContentComponent component (model);
        if (argc > 3)
        {
            const auto size = juce::StringArray::fromTokens (argv[3], "x", {});
            component.setSize (size[0].getIntValue(), size[1].getIntValue());
        }
        model.audio().devices().closeAudioDevice();
        model.audio().prepareToPlay (512, 48000.0);
        model.files().load (input);
        // The component's timer takes the finished load over; nothing renders, so it installs
        // the sample itself.
        while (model.files().isLoading())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        loaded = model.files().loadProblem().isEmpty();

        const auto typed = [&] (juce::juce_wchar key) { component.keyCommand (juce::KeyPress (key, 0, key)); };
        if (auto* waveform = dynamic_cast<Waveform*> (component.findChildWithID ("waveform")))
                for (const auto& [from, to] : { std::pair { 0.08f, 0.22f }, std::pair { 0.30f, 0.47f }, std::pair { 0.55f, 0.85f } })
                {
                    const auto width = (float) waveform->getWidth();
                    pressOnWaveform (*waveform, from * width, juce::ModifierKeys::shiftModifier);
                    pressOnWaveform (*waveform, to * width, juce::ModifierKeys::rightButtonModifier);
                    typed ('m');
                }
        typed ('1');
        typed ('+');

        // The needle is placed by the waveform's timer.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        output.deleteFile();
        juce::FileOutputStream stream (output);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
    scratch.deleteRecursively();

    std::printf ("%s: %s\n", loaded ? "loaded" : "NOT LOADED", output.getFullPathName().toRawUTF8());
    return loaded ? 0 : 1;
}

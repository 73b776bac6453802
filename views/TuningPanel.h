#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The recording's tuning and key, and the fine tune that corrects it: how far the recording sits
// from A4 = 440 Hz ("-23 cents", or that it cannot tell), a "tune to 440" button, the fine tune
// in cents (-50..+50: dragged, typed into its box, double-clicked back to 0) and a line for the
// key, with the tempo at its right. The button never takes the keyboard focus.
//
// Needs minimumWidth x minimumHeight pixels.
class TuningPanel final : public juce::Component
{
public:
    static constexpr int minimumWidth = 256;
    static constexpr int minimumHeight = 76;
    static constexpr double fineTuneLimit = 50.0; // cents, either way

    TuningPanel();

    // Message thread; none of them calls back. No measurement (the file is loading, or none is
    // loaded) shows nothing; a measurement that could not tell says so.
    void setMeasured (std::optional<double> cents, bool measured);
    void setKeyText (const juce::String& text);
    void setTempoText (const juce::String& text);
    void setFineTune (double cents);

    double fineTune() const { return fine.getValue(); }
    juce::String keyText() const { return keyLabel.getText(); }
    juce::String tempoText() const { return tempoLabel.getText(); }

    std::function<void()> onTuneTo440;
    std::function<void (double cents)> onFineTuneChanged;

    void resized() override;

private:
    juce::Label measuredLabel, fineCaption, keyLabel, tempoLabel;
    juce::TextButton tuneButton { "tune to 440" };
    juce::Slider fine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningPanel)
};

#pragma once
#include "Feeder.h"
#include "SoundSettings.h"

#include <array>

// The sound's settings as the user made them: pitch and formant for configuration A and B (the
// controls edit the selected one), speed, mix, naturalise, which ties a configuration's formant
// to minus its pitch, and the fine tune, in cents on top of both pitches (the recording's own
// tuning corrected; reset leaves it, as it leaves naturalise). Every change goes straight to the feeder; both configurations
// always sound, so selecting one changes nothing the feeder plays. [message thread]
class ParameterModel final
{
public:
    using Configuration = SoundSettings::Configuration;

    explicit ParameterModel (Feeder& feeder);

    // Of the selected configuration; with naturalise on, a new pitch also sets the formant.
    void setPitch (double semitones);
    void setFormant (double semitones);

    void setSpeed (double controlValue); // the speed control's raw value, -24..24
    void setMix (double amount);         // 0 = A only, 1 = B only

    // Switching on sets the selected configuration's formant to minus its pitch at once; the
    // other follows at its next pitch change. Switching off leaves the formants as they are.
    void setNaturalise (bool on);

    void select (int configuration); // 0 = A, 1 = B

    static constexpr double fineTuneLimit = SoundSettings::fineTuneLimit;
    void setFineTune (double cents);              // limited to fineTuneLimit
    double fineTuneCents() const noexcept { return sound.fineTuneCents; }

    // Both configurations, speed and mix to 0, and A selected; naturalise stays as it is.
    void reset();

    int selectedIndex() const noexcept { return selected; }
    const Configuration& configuration (int index) const { return sound.configurations[(size_t) index]; }
    const Configuration& selectedConfiguration() const { return configuration (selected); }
    bool naturalises() const noexcept { return naturalise; }
    // As set, before the feeder takes it in single precision.
    double speedControlValue() const noexcept { return sound.speedValue; }
    double mix() const noexcept { return sound.mix; }
    // Everything the feeder plays, as varnel-render would be given it.
    const SoundSettings& soundSettings() const noexcept { return sound; }

private:
    void store (const Configuration& values, int index);

    Feeder& feeder;
    SoundSettings sound;
    int selected = 0;
    bool naturalise = false;
};

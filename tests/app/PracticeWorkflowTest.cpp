// The practice workflow as a user drives it: keys that reach their commands wherever the focus
// is, region edits playing or not, kept loops, the needle that keeps its place, the trainer and
// each file's memory across a restart.

#include "AppFixture.h"
#include "BarBeat.h"
#include "PlayerFixture.h"
#include "SpeedLaw.h"

using namespace app_test;

namespace
{
constexpr juce::int64 msFrames = 48; // one millisecond at the device's rate

class AppPractice : public AppTest
{
protected:
    static juce::KeyPress key (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }

    juce::int64 start() const { return ui->player.regionStart.load(); }
    juce::int64 end() const { return ui->player.regionEnd.load(); }
    double speedPercent() const { return ui->session.state().sound.speedPercent; }

    void setRegion (juce::int64 from, juce::int64 to) { ui->markRegion (from, to); }

    // Device blocks, each followed by the component's timer, as in real time.
    void playBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            renderBlock();
            component->timerCallback();
        }
        pumpMessages();
    }
};
} // namespace

// Each key of the region, from the region the step before left (frames at 48 kHz).
TEST_F (AppPractice, RegionKeysEditTheRegionToTheMillisecond)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
    constexpr int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;

    struct Step
    {
        const char* what;
        std::function<void()> act;
        juce::int64 start, end;
    };
    for (const auto& step : std::initializer_list<Step> {
             { "[ and ] at the needle", [&] { setRegion (12000, 36000); }, 12000, 36000 },
             { "right: start 10 ms later", [&] { ui->press (key (juce::KeyPress::rightKey)); }, 12480, 36000 },
             { "shift+left: start 100 ms earlier", [&] { ui->press (key (juce::KeyPress::leftKey, shift)); }, 7680, 36000 },
             { "ctrl+left: end 10 ms earlier", [&] { ui->press (key (juce::KeyPress::leftKey, ctrl)); }, 7680, 35520 },
             { "ctrl+shift+right: end 100 ms later", [&] { ui->press (key (juce::KeyPress::rightKey, ctrl | shift)); }, 7680, 40320 },
             { "h halves", [&] { ui->press ('h'); }, 7680, 24000 },
             { "d doubles", [&] { ui->press ('d'); }, 7680, 40320 },
             { "page down shifts by the length", [&] { ui->press (key (juce::KeyPress::pageDownKey)); }, 40320, 72960 },
             { "page down stops at the end", [&] { ui->press (key (juce::KeyPress::pageDownKey)); }, 63360, 96000 },
             { "page up", [&] { ui->press (key (juce::KeyPress::pageUpKey)); }, 30720, 63360 } })
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (start(), step.start);
        EXPECT_EQ (end(), step.end);
        EXPECT_EQ (ui->waveform.startMarkerX(), ui->waveform.viewport().columnOf (step.start)) << "the markers show it";
    }

    // Snapping on moves both edges to a crossing of the mixed-down tones (220 and 440 Hz).
    ui->press ('z');
    EXPECT_TRUE (ui->snapButton.getToggleState());
    const auto& tone = ui->player.sample();
    auto mixAt = [&] (juce::int64 frame) { return tone.getSample (0, (int) frame) + tone.getSample (1, (int) frame); };
    for (const auto edge : { start(), end() })
        EXPECT_TRUE (edge == 0 || edge == 96000 || mixAt (edge - 1) * mixAt (edge) <= 0.0f) << "frame " << edge;
}

// Playing, "[" and "]" take the play position and the region changes without a seek: playback
// goes on from where it is.
TEST_F (AppPractice, WhilePlayingTheEdgesTakeThePlayPositionWithoutASeek)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
    click (ui->playButton);
    playBlocks (20);
    const auto position = ui->player.playPosition.load();
    ASSERT_GT (position, 5000);

    ui->press ('[');
    EXPECT_EQ (start(), position);
    const auto read = PlayerInspector::readPosition (ui->player, 0);
    renderBlock();
    EXPECT_EQ (PlayerInspector::readPosition (ui->player, 0), read + 512) << "no seek";

    playBlocks (20);
    ui->press (']');
    EXPECT_EQ (end(), ui->player.playPosition.load());
    EXPECT_TRUE (ui->player.isActive());
}

TEST_F (AppPractice, LoopsAreKeptSelectedRenamedAndRemoved)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
    setRegion (10000, 20000);
    ui->press ('m');
    setRegion (50000, 70000);
    EXPECT_EQ (ui->loops.activeIndex(), -1) << "a region marked anew belongs to no loop";
    ui->press ('m');
    ASSERT_EQ (ui->loops.loops().size(), 2u);

    ui->press ('1');
    EXPECT_EQ (start(), 10000);
    EXPECT_EQ (end(), 20000);
    ui->press ('.');
    EXPECT_EQ (start(), 50000);
    ui->press ('.');
    EXPECT_EQ (start(), 10000) << "next wraps around";

    // A refined region takes its loop along.
    ui->press (key (juce::KeyPress::rightKey));
    EXPECT_EQ (ui->loops.loops()[0].start, 10480);

    ui->loopList.onRename (0, "solo");
    EXPECT_EQ (ui->loops.loops()[0].name, "solo");
    ui->loopList.onRemove (0);
    ASSERT_EQ (ui->loops.loops().size(), 1u);
    ui->press (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (ui->loops.loops().size(), 1u) << "no loop plays: DELETE removes nothing";
    ui->press ('1');
    EXPECT_EQ (start(), 50000);
    ui->press ('5');
    EXPECT_EQ (start(), 50000) << "no loop 5: nothing changes";
}

// A stop keeps the needle where playback was; RETURN plays from it, HOME goes back to the start.
TEST_F (AppPractice, StoppingKeepsThePlace)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
    click (ui->playButton);
    renderBlock();
    // How far the first block reads ahead of where playing starts: the engines' latency.
    const auto lead = ui->player.playPosition.load();
    playBlocks (30);
    EXPECT_TRUE (ui->press (juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '))) << "stops";
    for (int i = 0; i < 200 && ui->player.isActive(); ++i)
        playBlocks (1);
    ASSERT_FALSE (ui->player.isActive());
    const auto place = ui->needle();
    EXPECT_GT (place, 10000);

    ui->press (key (juce::KeyPress::returnKey));
    ASSERT_TRUE (ui->player.isActive());
    renderBlock();
    EXPECT_EQ (ui->player.playPosition.load(), place + lead);

    ui->press (key (juce::KeyPress::homeKey));
    renderBlock();
    EXPECT_LT (ui->player.playPosition.load(), 1024);
}

// Keys reach the window wherever the keyboard focus is: no control but a text being typed keeps
// them, and a focused caption passes them on.
TEST_F (AppPractice, KeysReachTheWindowWhateverHoldsTheFocus)
{
    std::function<void (juce::Component&)> check = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            EXPECT_TRUE (! child->getWantsKeyboardFocus() || dynamic_cast<juce::Label*> (child) != nullptr
                         || dynamic_cast<juce::TextEditor*> (child) != nullptr)
                    << typeid (*child).name() << " would take the keys";
            check (*child);
        }
    };
    check (ui->component);

    // With the focus nowhere in particular the framework offers the key to the window itself.
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
    ui->component.addToDesktop (0);
    ui->component.setVisible (true);
    const double before = speedPercent();
    ui->component.getPeer()->handleKeyPress (key (juce::KeyPress::upKey));
    EXPECT_NEAR (speedPercent(), before + 5.0, 1e-9);
    ui->component.getPeer()->handleKeyPress (key (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (speedPercent(), before + 4.0, 1e-9);
    ui->component.getPeer()->handleKeyPress (juce::KeyPress ('u', 0, 'u'));
    EXPECT_EQ (ui->pitchSlider.getValue(), 1.0);

    // A control that took the focus all the same (the framework gives it to whatever asks) hears
    // the command first: the arrow moves the speed, not the focused slider.
    ui->formantSlider.setWantsKeyboardFocus (true);
    ASSERT_TRUE (pumpUntil ([&] {
        focusWindow (ui->component.getPeer()->getNativeHandle());
        ui->formantSlider.grabKeyboardFocus();
        return ui->formantSlider.hasKeyboardFocus (false);
    }));
    ui->component.getPeer()->handleKeyPress (key (juce::KeyPress::upKey));
    EXPECT_NEAR (speedPercent(), before + 9.0, 1e-9);
    EXPECT_EQ (ui->formantSlider.getValue(), 0.0);
    ui->component.removeFromDesktop();
}

// The trainer plays each repeat at its speed, the slider shows it, and a hand on the speed ends it.
TEST_F (AppPractice, TheTrainerShowsItsSpeedAndEndsWhenTheSpeedIsTakenInHand)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, 96000)));
    setRegion (0, 4800);
    ui->trainerPanel.onSettingsChanged ({ 50.0, 10.0, 1, 70.0 });
    ui->press ('t');
    ASSERT_TRUE (ui->trainerRuns());
    EXPECT_TRUE (ui->loopButton.getToggleState()) << "the repeats are the loop's";
    EXPECT_EQ (ui->player.offlinePasses.load(), 3) << "a save renders the whole schedule";

    click (ui->playButton);
    playBlocks (20);
    const int repeat = ui->player.completedPasses.load();
    ASSERT_EQ (repeat, 1) << "20 blocks at 50 % read one pass of 4800 frames and part of the next";
    EXPECT_EQ (ui->speedSlider.getValue(), 60.0) << "the second repeat's speed";

    ui->press (key (juce::KeyPress::upKey));
    EXPECT_FALSE (ui->trainerRuns());
    EXPECT_NEAR (speedPercent(), 65.0, 1e-9) << "up from where the trainer was";

    // Settings that make no schedule are refused and the old ones kept.
    ui->trainerPanel.onSettingsChanged ({ 50.0, -10.0, 1, 70.0 });
    EXPECT_EQ (ui->trainerPanel.settings().stepPercent, 10.0);
}

// Quit and start again: the file opened again, under another name, gets back its loops to the
// frame, the active one as the region, and its speed, pitch and fine tune.
TEST_F (AppPractice, AFileOpenedAgainGetsBackWhatWasSetForIt)
{
    const auto original = wavFile ("tone.wav", 2, 96000);
    load (original);
    ASSERT_TRUE (ui->loadProblem().isEmpty());
    setRegion (12345, 54321);
    ui->press ('m');
    setRegion (60000, 70000);
    ui->press ('m');
    ui->press ('1');
    ui->press (key (juce::KeyPress::upKey));
    ui->press ('u');
    ui->press ('u');
    ui->tuningPanel.onFineTuneChanged (-23.0);
    const auto kept = ui->record();

    destroy();
    const auto moved = folder.getChildFile ("moved").getChildFile ("renamed.wav");
    ASSERT_TRUE (moved.getParentDirectory().createDirectory());
    ASSERT_TRUE (original.moveFileTo (moved));
    build();
    load (moved);

    EXPECT_EQ (start(), 12345);
    EXPECT_EQ (end(), 54321);
    ASSERT_EQ (ui->loops.loops().size(), 2u);
    EXPECT_EQ (ui->loops.loops()[1].start, 60000);
    EXPECT_EQ (ui->loops.loops()[1].end, 70000);
    EXPECT_EQ (ui->loops.activeIndex(), 0);
    EXPECT_NEAR (speedPercent(), 105.0, 1e-9);
    EXPECT_EQ (ui->pitchSlider.getValue(), 2.0);
    EXPECT_EQ (ui->config (0).first, 2.0);
    EXPECT_EQ (ui->tuningPanel.fineTune(), -23.0);
    EXPECT_EQ (ui->player.pitchA.load(), 1.77f);
    auto back = ui->record();
    back.audioFile = kept.audioFile;
    EXPECT_TRUE (back == kept);
}

// A recording a quarter-tone flat is measured when it opens; "tune to 440" sets the fine tune that
// corrects it, and the key line follows the pitch.
TEST_F (AppPractice, TheMeasuredTuningIsCorrectedWithOneClick)
{
    juce::AudioBuffer<float> chord (2, 5 * 48000);
    chord.clear();
    for (const int midi : { 62, 65, 69 }) // D minor, 23 cents flat
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < chord.getNumSamples(); ++i)
                chord.getWritePointer (ch)[i] += 0.2f * (float) std::sin (6.283185307179586 * 440.0
                                                                            * std::exp2 ((midi - 69 - 0.23) / 12.0) * i / 48000.0);
    ASSERT_TRUE (loadNow (audioFile ("flat.wav", chord)));
    ASSERT_TRUE (ui->analysis.has_value() && ui->analysis->tuningCents.has_value());
    EXPECT_NEAR (*ui->analysis->tuningCents, -23.0, 3.0);

    ui->tuneTo440();
    EXPECT_NEAR (ui->tuningPanel.fineTune(), 23.0, 3.0);
    EXPECT_NEAR (ui->player.pitchA.load(), 0.23f, 0.03f);
    EXPECT_NEAR (ui->record().fineTuneCents, 23.0, 3.0) << "kept with the file";

    ui->press ('u');
    ui->press ('u');
    EXPECT_EQ (ui->keyText(), ui->analysis->keyLine (2.0));
    EXPECT_TRUE (ui->keyText().startsWith ("D minor")) << ui->keyText();
}

// A groove's tempo shows once it is measured, as it plays at the speed set, and the position
// shows its bar and beat as it moves.
TEST_F (AppPractice, TheTempoShowsAsPlayedAndThePositionInBars)
{
    juce::AudioBuffer<float> groove (2, 12 * 48000);
    groove.clear();
    juce::Random random (5);
    for (int beat = 0; beat < 24; ++beat)
        for (int i = 0; i < 7200; ++i)
        {
            const double t = i / 48000.0;
            // A kick and a snare taking turns at 120 BPM.
            const float hit = beat % 2 == 0 ? (float) (std::sin (6.283185307179586 * 60.0 * t) * std::exp (-t / 0.05))
                                            : (random.nextFloat() - 0.5f) * (float) std::exp (-t / 0.02);
            for (int ch = 0; ch < 2; ++ch)
                groove.setSample (ch, beat * 24000 + i, 0.8f * hit);
        }
    ASSERT_TRUE (loadNow (audioFile ("groove.wav", groove)));
    ASSERT_TRUE (ui->analysis && ui->analysis->rhythm && ui->analysis->rhythm->tempoBpm);
    EXPECT_EQ (ui->tempoText(), "120 BPM");

    ui->press (key (juce::KeyPress::downKey));
    EXPECT_EQ (ui->tempoText(), "120 BPM, 114 at 95 %");

    click (ui->playButton);
    playBlocks (300);
    for (int i = 0; i < 5; ++i)
        pumpMessages();
    const auto inBars = bar_beat::at (*ui->analysis->rhythm, ui->analysis->beatsPerBar, (double) ui->needle() / 48000.0);
    ASSERT_TRUE (inBars);
    EXPECT_GE (inBars->bar, 1);
    EXPECT_TRUE (ui->positionText().endsWith ("  " + bar_beat::text (*inBars))) << ui->positionText();
}

#include "AppFixture.h"

using namespace app_test;

namespace
{
class AppLayout : public AppTest
{
protected:
    struct Placement
    {
        const char* name;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };

    void expectPlacements (std::initializer_list<Placement> placements)
    {
        for (const auto& p : placements)
            EXPECT_EQ (p.component.getBounds(), p.bounds) << p.name;
    }

    // The component's own painting, without its children.
    juce::Image paintedBackground()
    {
        juce::Image image (juce::Image::ARGB, component->getWidth(), component->getHeight(), true);
        juce::Graphics g (image);
        component->paint (g);
        return image;
    }
};

bool near (juce::Colour c, int r, int g, int b)
{
    return std::abs (c.getRed() - r) <= 2 && std::abs (c.getGreen() - g) <= 2 && std::abs (c.getBlue() - b) <= 2;
}
} // namespace

TEST_F (AppLayout, StartSizeMatchesTheWorkedExample)
{
    ASSERT_EQ (component->getBounds(), juce::Rectangle<int> (0, 0, 1000, 512));

    expectPlacements ({
        { "waveform", ui->waveform, { 4, 4, 992, 244 } },
        { "pitch slider", ui->pitchSlider, { 0, 266, 1000, 43 } },
        { "pitch label", ui->pitchLabel, { 330, 274, 120, 55 } },
        { "formant slider", ui->formantSlider, { 0, 321, 1000, 43 } },
        { "formant label", ui->formantLabel, { 330, 329, 120, 55 } },
        { "speed slider", ui->speedSlider, { 0, 376, 1000, 43 } },
        { "speed label", ui->speedLabel, { 330, 384, 120, 55 } },
        { "A", ui->aButton, { 748, 429, 30, 36 } },
        { "B", ui->bButton, { 748, 465, 30, 35 } },
        { "mix", ui->mixSlider, { 778, 429, 70, 71 } },
        { "save output", ui->saveButton, { 848, 448, 136, 24 } },
        { "stream output", ui->streamButton, { 848, 476, 136, 24 } },
        // The button box (4, 456, 664, 48) holds one row, each button inside a 5-pixel margin and
        // stretched to the row's height.
        { "open", ui->openButton, { 9, 461, 60, 38 } },
        { "play", ui->playButton, { 79, 461, 88, 38 } },
        { "||", ui->pauseButton, { 177, 461, 40, 38 } },
        { "settings", ui->settingsButton, { 227, 461, 80, 38 } },
        { "loop", ui->loopButton, { 317, 461, 60, 38 } },
        { "naturalise formants", ui->naturaliseButton, { 387, 461, 100, 38 } },
        { "freeze", ui->freezeButton, { 497, 461, 60, 38 } },
        { "reset", ui->resetButton, { 567, 461, 60, 38 } },
        // Beside A and B, which it sets, level with the button box's row.
        { "fine", ui->fineButton, { 678, 461, 60, 38 } },
    });
}

TEST_F (AppLayout, BelowHeight260TheControlsTakeEverythingAndTheWaveformNothing)
{
    component->setSize (1000, 200);

    EXPECT_EQ (ui->waveform.getHeight(), 0);
    expectPlacements ({
        { "pitch slider", ui->pitchSlider, { 0, 14, 1000, 43 } },
        { "formant label", ui->formantLabel, { 330, 77, 120, 55 } },
        { "speed slider", ui->speedSlider, { 0, 124, 1000, 43 } },
        // 19 rows are left for the A/B column and the outputs, 11 inside their margins.
        { "A", ui->aButton, { 748, 177, 30, 6 } },
        { "B", ui->bButton, { 748, 183, 30, 5 } },
        { "stream output", ui->streamButton, { 848, 177, 136, 11 } },
    });
}

TEST_F (AppLayout, ALoadedSampleIsRedrawnForTheNewWidth)
{
    // Sound in the first half only: column 450 is loud at the start width, silent at 600.
    auto audio = tones (1, 49600);
    audio.clear (24800, 24800);
    ASSERT_TRUE (loadNow (audioFile ("half.wav", audio)));
    // A column's bar spans the tone's values there (many rows); silence is a single row.
    auto blackRows = [this] {
        const auto image = ui->waveform.createComponentSnapshot (ui->waveform.getLocalBounds());
        int rows = 0;
        for (int y = 0; y < image.getHeight() - Waveform::rulerHeight; ++y)
            rows += image.getPixelAt (450, y) == juce::Colours::black ? 1 : 0;
        return rows;
    };
    ASSERT_GT (blackRows(), 10);

    component->setSize (600, 512);

    EXPECT_EQ (ui->waveform.getWidth(), 592);
    EXPECT_EQ (blackRows(), 1);
}

TEST_F (AppLayout, BackgroundIsAVerticalGradientStarting200RowsAboveTheBottom)
{
    auto image = paintedBackground();
    // y0 = 312; the gradient reaches its dark end 232 rows further down, below the window.
    for (int x : { 0, 500, 999 })
    {
        EXPECT_TRUE (near (image.getPixelAt (x, 0), 60, 70, 90));
        EXPECT_TRUE (near (image.getPixelAt (x, 311), 60, 70, 90));
        EXPECT_TRUE (near (image.getPixelAt (x, 428), 30, 35, 53)) << "half way, column " << x;
    }

    component->setSize (1000, 150);
    image = paintedBackground();
    EXPECT_TRUE (near (image.getPixelAt (10, 0), 60, 70, 90)) << "the gradient starts at the top";
    EXPECT_TRUE (near (image.getPixelAt (10, 116), 30, 35, 53));
}

#include "AppFixture.h"

#include <functional>

using namespace app_test;

namespace
{
class AppLayout : public AppTest
{
protected:
    // The component's own painting, without its children.
    juce::Image paintedBackground()
    {
        juce::Image image (juce::Image::ARGB, component->getWidth(), component->getHeight(), true);
        juce::Graphics g (image);
        component->paint (g);
        return image;
    }
};

// On one line, or on two (as the buttons draw a text too long for one) when the button is tall
// enough, split at the space that best halves it.
bool textFits (juce::TextButton& button)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
    const float room = (float) button.getWidth() - 6.0f;
    const auto text = button.getButtonText();
    if (font.getStringWidthFloat (text) <= room)
        return true;
    if ((float) button.getHeight() < 2.0f * font.getHeight())
        return false;
    float best = std::numeric_limits<float>::max();
    for (int space = text.indexOfChar (' '); space >= 0; space = text.indexOfChar (space + 1, ' '))
        best = std::min (best, std::max (font.getStringWidthFloat (text.substring (0, space)),
                                         font.getStringWidthFloat (text.substring (space + 1))));
    return best <= room;
}

bool near (juce::Colour c, int r, int g, int b)
{
    return std::abs (c.getRed() - r) <= 2 && std::abs (c.getGreen() - g) <= 2 && std::abs (c.getBlue() - b) <= 2;
}
} // namespace

// From the smallest window up, every control keeps its own place: whole, inside the window, apart
// from every other (the slider captions lie on their sliders by design), with room for its text.
TEST_F (AppLayout, FromTheMinimumSizeUpEveryControlIsWholeApartAndReadable)
{
    const int minW = MainContentComponent::minimumWidth, minH = MainContentComponent::minimumHeight;
    for (const auto& size : { juce::Point<int> { minW, minH }, { 1200, 720 }, { 1920, 1080 }, { minW, 1000 }, { 1600, minH } })
    {
        SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y));
        component->setSize (size.x, size.y);

        // Every control, wherever it sits in the panels, in the window's coordinates.
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> placed;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
            for (auto* child : parent.getChildren())
            {
                if (! child->isVisible())
                    continue;
                const auto id = child->getComponentID();
                if (id.isNotEmpty() && ! id.endsWith (" caption"))
                    placed.emplace_back (child, component->getLocalArea (child, child->getLocalBounds()));
                else
                    collect (*child);
            }
        };
        collect (*component);
        EXPECT_GE (placed.size(), 25u);

        for (auto [child, bounds] : placed)
        {
            const auto name = child->getComponentID();
            EXPECT_TRUE (component->getLocalBounds().contains (bounds)) << name << " sticks out";
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                EXPECT_GE (button->getHeight(), 20) << button->getButtonText();
                EXPECT_TRUE (textFits (*button)) << button->getButtonText() << " does not fit in " << bounds.toString();
            }
            for (auto [other, otherBounds] : placed)
                EXPECT_TRUE (other == child || ! bounds.intersects (otherBounds))
                    << name << " overlaps " << other->getComponentID() << " at " << bounds.toString();
        }

        for (auto* slider : std::initializer_list<juce::Slider*> { &ui->pitchSlider, &ui->formantSlider, &ui->speedSlider })
            EXPECT_GE (slider->getHeight(), 40);
        EXPECT_GE (ui->mixSlider.getHeight(), 60);
        EXPECT_GE (ui->waveform.getHeight(), 200);
        EXPECT_GE (ui->loopList.getWidth(), LoopList::minimumWidth);
        EXPECT_GE (ui->loopList.getHeight(), 2 * LoopList::rowHeight);
        EXPECT_GE (ui->timeDisplay.getWidth(), TimeDisplay::minimumWidth);
        EXPECT_GE (ui->timeDisplay.getHeight(), TimeDisplay::minimumHeight);
        EXPECT_GE (ui->trainerPanel.getWidth(), TrainerPanel::minimumWidth);
        EXPECT_GE (ui->trainerPanel.getHeight(), TrainerPanel::minimumHeight);
        EXPECT_GE (ui->tuningPanel.getWidth(), TuningPanel::minimumWidth);
        EXPECT_GE (ui->tuningPanel.getHeight(), TuningPanel::minimumHeight);
    }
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

    // Column 450 of 688 lies in the second, silent half.
    component->setSize (1000 + MainContentComponent::loopColumnWidth - 304, 720);

    EXPECT_EQ (ui->waveform.getWidth(), 688);
    EXPECT_EQ (blackRows(), 1);
}

TEST_F (AppLayout, BackgroundIsAVerticalGradientStarting200RowsAboveTheBottom)
{
    component->setSize (1000, 512);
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

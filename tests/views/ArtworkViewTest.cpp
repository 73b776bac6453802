/*
 * Checks the bundled artwork and how it is drawn. The logo, icon and horizontal fader-cap
 * resources must decode at the sizes that layout code relies on. The logo drawn behind an empty
 * Waveform must stand out from the whitesmoke background but stay faint. Rendering goes through
 * render and GuiTest, brought in by the view-test support header.
 */
#include "ViewTestSupport.h"
#include "Waveform.h"

#include <VarnelResources.h>

using namespace view_test;

namespace
{
class ArtworkView : public GuiTest
{
};

// Perceived brightness runs from 0 to 1, so scaling it by 255 lets thresholds be written on the
// same scale as 8-bit colour channels.
float luminance (juce::Colour c)
{
    return c.getPerceivedBrightness() * 255.0f;
}
} // namespace

TEST_F (ArtworkView, ImagesDecodeToTheirSpecifiedShapes)
{
    const auto logo = juce::ImageCache::getFromMemory (VarnelResources::VarnelLogo_png, VarnelResources::VarnelLogo_pngSize);
    // A two-argument Rectangle sits at the origin, so only the width (166) and height (73) are
    // compared.
    EXPECT_EQ (logo.getBounds(), juce::Rectangle<int> (166, 73));
    EXPECT_TRUE (logo.hasAlphaChannel());

    const auto icon = juce::ImageCache::getFromMemory (VarnelResources::VarnelIcon_png, VarnelResources::VarnelIcon_pngSize);
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (256, 256));
    EXPECT_FALSE (icon.hasAlphaChannel());

    const auto cap = juce::Drawable::createFromImageData (VarnelResources::SliderHoriThumb_svg,
                                                          (size_t) VarnelResources::SliderHoriThumb_svgSize);
    ASSERT_NE (cap, nullptr);
    EXPECT_EQ (cap->getDrawableBounds(), juce::Rectangle<float> (54.0f, 30.0f));
}

TEST_F (ArtworkView, LogoReadsAtFortyPercentOnTheEmptyWaveform)
{
    Waveform waveform;
    waveform.setSize (400, 200);
    const auto image = render (waveform);

    // The logo lies centred: (117, 64) to (283, 137).
    float darkest = 255.0f;
    // (400 − 166) / 2 = 117 gives the logo's left edge, and the loops scan exactly its 166 × 73
    // area, with the end coordinates excluded.
    for (int y = 64; y < 137; ++y)
        for (int x = 117; x < 283; ++x)
            darkest = juce::jmin (darkest, luminance (image.getPixelAt (x, y)));

    EXPECT_LT (darkest, luminance (juce::Colours::whitesmoke) - 70.0f) << "letters stand out from the background";
    // Together the two bounds keep the darkest logo pixel in a band: at least 70 below whitesmoke,
    // yet above 100.
    EXPECT_GT (darkest, 100.0f) << "but stay faint enough to sit behind the waveform";

    // Right of the needle, which stands at the left edge while nothing is loaded.
    for (auto corner : { juce::Point<int> (2, 0), { 399, 199 }, { 116, 100 }, { 283, 100 } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), juce::Colours::whitesmoke) << corner.toString();
}

#include "ViewTestSupport.h"
#include "Waveform.h"

#include <thread>

using namespace view_test;

namespace
{
class NeedleView : public GuiTest
{
protected:
    void SetUp() override
    {
        waveform.setSize (800, 100);
        waveform.setVisible (true);
    }

    void load (int length)
    {
        juce::AudioBuffer<float> silence (1, length);
        silence.clear();
        waveform.setSample (silence, {});
    }

    juce::Rectangle<int> needleBounds() const
    {
        return waveform.getChildComponent (0)->getBounds();
    }

    // Only a timer tick gives the needle the view's height: once it has a new height, a tick has
    // run after everything done before.
    bool tickedWithHeight (int height)
    {
        return pumpUntil ([&] { return needleBounds().getHeight() == height; });
    }

    Waveform waveform;
};
} // namespace

TEST_F (NeedleView, PositionFromTheAudioThreadIsShownByTheTimer)
{
    load (1000);

    std::thread audioThread ([this] { waveform.setPlayPosition (500); });
    audioThread.join();

    ASSERT_TRUE (pumpUntil ([this] { return needleBounds() == juce::Rectangle<int> (400, 0, 2, 100); }))
        << needleBounds().toString();

    const auto image = render (waveform);
    EXPECT_EQ (image.getPixelAt (400, 50), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (401, 50), juce::Colours::red);
    EXPECT_NE (image.getPixelAt (402, 50), juce::Colours::red);

    EXPECT_EQ (waveform.getComponentAt (400, 50), &waveform) << "clicks on the needle reach the waveform";
}

TEST_F (NeedleView, ResizeMovesItToTheStartMarkerAndPositionsOutsideTheSampleAreIgnored)
{
    load (1000);
    waveform.setStartMarker (250);
    waveform.setPlayPosition (750);
    ASSERT_TRUE (pumpUntil ([this] { return needleBounds().getX() == 600; }));

    waveform.setSize (400, 120);
    for (juce::int64 outside : { -1, 1000, 5000 })
        waveform.setPlayPosition (outside);

    ASSERT_TRUE (tickedWithHeight (120));
    EXPECT_EQ (needleBounds(), juce::Rectangle<int> (100, 0, 2, 120));
}

TEST_F (NeedleView, WithoutASampleItStaysAtTheLeftEdge)
{
    waveform.setPlayPosition (5);
    waveform.setStartMarker (5);

    ASSERT_TRUE (tickedWithHeight (100));
    EXPECT_EQ (needleBounds(), juce::Rectangle<int> (0, 0, 2, 100));
}

TEST_F (NeedleView, StartMarkerMovesItOnlyWhenInsideTheSample)
{
    load (1000);
    waveform.setStartMarker (500);
    waveform.setStartMarker (1000); // kept as the sample's end: not a position to show

    ASSERT_TRUE (tickedWithHeight (100));
    EXPECT_EQ (needleBounds().getX(), 400);
}

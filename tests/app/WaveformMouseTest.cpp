/*
 * Drives the waveform with built mouse presses, drags and releases, then checks the region
 * markers, the play position and how columns map to frames. The mouse helper calls the waveform's
 * handlers directly, with each event placed in the waveform's own coordinates. While playing,
 * applyPendingRequest stands in for the next audio block, so a seek has landed before the position
 * is read. Zoomed out, the 49600-frame tone spreads over 992 columns: column x is frame 50 x, and
 * a marker sits at frame / 50.
 */
#include "AppFixture.h"
#include "PlayerFixture.h"

#include <set>

using namespace app_test;

namespace
{
// 49600 frames over the 992-pixel waveform: column x is frame 50 x.
constexpr juce::int64 length = 49600;

class AppMouse : public AppTest
{
protected:
    enum class Action { press, drag, release };

    // The waveform forwards the event, positioned relative to itself, to the main component.
    void mouse (Action action, float x, float y = 100.0f, juce::ModifierKeys mods = {})
    {
        auto& view = ui->waveform;
        // The position and the press position are both the given point, and the event component
        // and originator are both the waveform. Only a drag reports the mouse as dragged.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, &view, &view, juce::Time(), { x, y }, juce::Time(), 1,
                                      action == Action::drag);
        if (action == Action::press)
            view.mouseDown (event);
        else if (action == Action::drag)
            view.mouseDrag (event);
        else
            view.mouseUp (event);
    }

    juce::int64 readPosition() { return PlayerInspector::readPosition (ui->player, 0); }

    void loadAndMarkRegion()
    {
        ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, (int) length)));
        ASSERT_EQ (ui->player.sample().getNumSamples(), length);
        markRegion();
    }

    void markRegion()
    {
        // A SHIFT click at column 248 sets the start to 12400, and a right click at 744 sets the
        // end to 37200. Every region test starts from these values.
        mouse (Action::press, 248.0f, 100.0f, juce::ModifierKeys::shiftModifier);
        mouse (Action::press, 744.0f, 100.0f, juce::ModifierKeys::rightButtonModifier);
        ASSERT_EQ (ui->player.regionStart.load(), 12400);
        ASSERT_EQ (ui->player.regionEnd.load(), 37200);
    }

    // A press or drag while stopped and the region it must leave.
    struct RegionEdit
    {
        const char* what;
        Action action;
        float x;
        // Kept as a plain int so that the tables can hold modifier flags; it is turned into
        // ModifierKeys when the step is sent.
        int mods;
        juce::int64 start, end;
    };

    static constexpr auto right = juce::ModifierKeys::rightButtonModifier;
    static constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
};
} // namespace

TEST_F (AppMouse, WhileStoppedPressesAndDragsMoveTheRegionMarkers)
{
    // No region is marked yet, so the first left click, at 248, sets the start to 12400 and leaves
    // the end at the sample's length.
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, (int) length)));

    // Each step starts from the region the one before left.
    for (const auto& step : std::initializer_list<RegionEdit> {
             { "left click sets the start", Action::press, 248.0f, 0, 12400, length },
             { "right click sets the end", Action::press, 744.0f, right, 12400, 37200 },
             { "CTRL click sets the end", Action::press, 600.0f, ctrl, 12400, 30000 },
             { "a start past the end runs the region to the sample's end", Action::press, 700.0f, 0, 35000, length },
             { "drag left of the start moves the start", Action::drag, 100.0f, 0, 5000, length },
             { "drag right of the start moves the end", Action::drag, 900.0f, 0, 5000, 45000 },
             { "drag past the right edge ends the region at the end", Action::drag, 995.0f, 0, 5000, length },
             { "drag to the left edge starts the region at the start", Action::drag, 0.0f, 0, 0, length } })
    {
        // The steps run in order without a reset. The CTRL click at 600 sets the end to 30000; a
        // click at 700 (frame 35000) then lies past that end, so the region restarts there. After
        // that, drags move whichever edge they fall beside, and 995 (frame 49750) clamps to 49600.
        SCOPED_TRACE (step.what);
        mouse (step.action, step.x, 100.0f, juce::ModifierKeys (step.mods));
        EXPECT_EQ (ui->player.regionStart.load(), step.start);
        EXPECT_EQ (ui->player.regionEnd.load(), step.end);
        // Marker columns are the frames divided by 50 and truncated: 37200 gives 744, and 49600
        // gives 992.
        EXPECT_EQ (ui->waveform.startMarkerX(), (int) (step.start / 50));
        EXPECT_EQ (ui->waveform.endMarkerX(), (int) (step.end / 50));
    }
    EXPECT_FALSE (ui->player.isActive());
}

// Playing, a click plays from where it was made: inside the region a seek; outside it the region
// opens to the whole sample (the kept loop stays kept, no longer playing), so playback goes on
// from there and the markers show why.
TEST_F (AppMouse, WhilePlayingAClickPlaysFromThereAndOutsideTheRegionOpensIt)
{
    loadAndMarkRegion();
    // Leaves one entry in the loop list, which the checks after the steps expect to be still kept
    // but no longer active.
    ui->press ('m');
    click (ui->playButton);
    ASSERT_TRUE (ui->player.isActive());

    struct Step
    {
        const char* what;
        Action action;
        float x;
        juce::int64 position, start, end;
    };
    for (const auto& step : std::initializer_list<Step> {
             { "click inside", Action::press, 500.0f, 25000, 12400, 37200 },
             { "drag inside", Action::drag, 600.0f, 30000, 12400, 37200 },
             { "click right of the region", Action::press, 900.0f, 45000, 0, length },
             { "click anywhere then", Action::press, 100.0f, 5000, 0, length } })
    {
        SCOPED_TRACE (step.what);
        // Inside 12400..37200, columns 500 and 600 seek to 25000 and 30000 and leave the region
        // alone. Column 900 is frame 45000, past the end, so the region becomes 0..49600 and play
        // goes on from 45000; after that, every click is inside.
        mouse (step.action, step.x);
        ui->player.applyPendingRequest(); // as the next audio block does first
        EXPECT_EQ (readPosition(), step.position);
        EXPECT_EQ (PlayerInspector::readPosition (ui->player, 1), step.position) << "both engines";
        EXPECT_EQ (ui->player.regionStart.load(), step.start);
        EXPECT_EQ (ui->player.regionEnd.load(), step.end);
        EXPECT_EQ (ui->waveform.endMarkerX(), ui->waveform.viewport().columnOf (step.end)) << "the markers show it";
    }
    EXPECT_EQ (ui->loops.loops().size(), 1u) << "the loop stays kept";
    EXPECT_EQ (ui->loops.activeIndex(), -1);
}

// Playing, the region changes without a seek: a right click sets the end, a SHIFT click the
// start, and a marker pressed and dragged moves with the pointer.
TEST_F (AppMouse, WhilePlayingTheRegionIsSetAndItsMarkersDraggedWithoutASeek)
{
    loadAndMarkRegion();
    click (ui->playButton);
    ui->player.applyPendingRequest();
    mouse (Action::press, 500.0f);
    ui->player.applyPendingRequest();
    // A plain click while playing seeks: column 500 is frame 25000, and every step below must
    // leave that position unchanged.
    ASSERT_EQ (readPosition(), 25000);

    for (const auto& step : std::initializer_list<RegionEdit> {
             { "right click sets the end", Action::press, 700.0f, right, 12400, 35000 },
             { "SHIFT click sets the start", Action::press, 300.0f, juce::ModifierKeys::shiftModifier, 15000, 35000 },
             { "the end marker taken hold of", Action::press, 702.0f, 0, 15000, 35000 },
             { "and dragged", Action::drag, 800.0f, 0, 15000, 40000 },
             { "and let go", Action::release, 800.0f, 0, 15000, 40000 },
             { "the start marker taken hold of", Action::press, 297.0f, 0, 15000, 40000 },
             { "and dragged", Action::drag, 200.0f, 0, 10000, 40000 } })
    {
        SCOPED_TRACE (step.what);
        // A right click at 700 puts the end at 35000, so its marker sits at column 700. A press at
        // 702 takes hold of that marker, and the drag to 800 moves the end to 40000. The start at
        // 15000 sits at column 300, so a press at 297 takes hold of it.
        mouse (step.action, step.x, 100.0f, juce::ModifierKeys (step.mods));
        ui->player.applyPendingRequest();
        EXPECT_EQ (readPosition(), 25000) << "no seek";
        EXPECT_EQ (ui->player.regionStart.load(), step.start);
        EXPECT_EQ (ui->player.regionEnd.load(), step.end);
    }
    // Letting go of the start marker first means the next plain press is a click that seeks;
    // column 600 is frame 30000.
    mouse (Action::release, 200.0f);
    mouse (Action::press, 600.0f);
    ui->player.applyPendingRequest();
    EXPECT_EQ (readPosition(), 30000) << "a plain click seeks again";
}

TEST_F (AppMouse, PressesOffTheWaveformsRowsDoNothing)
{
    // No sample: nothing to mark.
    mouse (Action::press, 500.0f);
    mouse (Action::drag, 500.0f);
    EXPECT_EQ (ui->player.regionEnd.load(), 0);

    loadAndMarkRegion();
    // Row -1 lies just above the component and row getHeight() just below it; row 0, its top row,
    // still counts.
    for (float y : { -1.0f, (float) ui->waveform.getHeight() })
    {
        mouse (Action::press, 500.0f, y);
        mouse (Action::drag, 900.0f, y);
        EXPECT_EQ (ui->player.regionStart.load(), 12400) << "row " << y;
        EXPECT_EQ (ui->player.regionEnd.load(), 37200) << "row " << y;
    }
    mouse (Action::press, 500.0f, 0.0f);
    EXPECT_EQ (ui->player.regionStart.load(), 25000) << "the top row counts";

    click (ui->playButton);
    const auto position = readPosition();
    mouse (Action::press, 600.0f, -1.0f);
    EXPECT_EQ (readPosition(), position) << "no seek from above the waveform";
}

// Whatever the mouse does while stopped, the region keeps the player's shortest length, and the
// markers show it.
TEST_F (AppMouse, NoPressOrDragLeavesARegionShorterThanTheMinimum)
{
    loadAndMarkRegion();
    constexpr juce::int64 shortest = Player::minimumRegionFrames;
    // Guards the worked frames in the table, such as 12400 + 480 = 12880 and 49600 - 480 = 49120.
    static_assert (shortest == 480, "the frames below follow from 480");

    // Each case starts from the region 12400 .. 37200.
    for (const auto& c : std::initializer_list<RegionEdit> {
             { "a click right of the end starts a region there to the sample's end", Action::press, 760.0f,
               0, 38000, length },
             { "a CTRL click on the end", Action::press, 744.0f, ctrl, 12400, 37200 },
             { "a press on the end marker alone changes nothing", Action::press, 744.0f, 0, 12400, 37200 },
             { "a click in the sample's last frames keeps the shortest region before its end", Action::press, 995.0f,
               0, length - shortest, length },
             { "a right click on the start", Action::press, 248.0f, right, 12400, 12400 + shortest },
             { "a right click left of the start", Action::press, 100.0f, right, 12400, 12400 + shortest },
             { "the end dragged onto the start", Action::drag, 248.0f, 0, 12400, 12400 + shortest },
             { "the end dragged just right of the start", Action::drag, 250.0f, 0, 12400, 12400 + shortest } })
    {
        // Column 995 is frame 49750, closer than 480 to the end, so the start is pulled back to
        // 49120. A right click or an end dragged at or left of the start leaves the end at 12880,
        // which is column 257. Column 250 is 12500, still under 12880.
        SCOPED_TRACE (c.what);
        // Each case resets the region to 12400..37200 and releases afterwards, so no held marker
        // carries over into the next case.
        markRegion();
        mouse (c.action, c.x, 100.0f, juce::ModifierKeys (c.mods));
        mouse (Action::release, c.x);
        EXPECT_EQ (ui->player.regionStart.load(), c.start);
        EXPECT_EQ (ui->player.regionEnd.load(), c.end);
        EXPECT_EQ (ui->waveform.startMarkerX(), (int) (c.start / 50));
        EXPECT_EQ (ui->waveform.endMarkerX(), (int) (c.end / 50));
    }
}

// Zoomed in to half the sample and the ruler dragged 248 columns left: frames 6200 to 31000 at
// 25 per column, so column x is frame 6200 + 25 x.
TEST_F (AppMouse, AtAZoomPressesAndDragsMapColumnsThroughTheView)
{
    ASSERT_TRUE (loadNow (wavFile ("tone.wav", 2, (int) length)));
    ui->waveform.zoomIn(); // around the needle at frame 0
    // Half the ruler's height up from the bottom, so the press lands on the ruler and scrolls the
    // view instead of editing the region.
    const float onRuler = (float) (ui->waveform.getHeight() - Waveform::rulerHeight / 2);
    mouse (Action::press, 600.0f, onRuler);
    // ZoomIn halved 50 frames a column to 25, which shows frames 0..24800. A drag of 248 columns
    // left moves the view by 6200 frames, to 6200..31000.
    mouse (Action::drag, 352.0f, onRuler);
    ASSERT_EQ (ui->waveform.viewport().firstFrame(), 6200.0);
    ASSERT_EQ (ui->waveform.viewport().framesPerPixel(), 25.0);
    ASSERT_EQ (ui->player.regionStart.load(), 0) << "the ruler's drag edits nothing";
    mouse (Action::release, 352.0f, onRuler);

    for (const auto& step : std::initializer_list<RegionEdit> {
             { "left click sets the start", Action::press, 248.0f, 0, 12400, length },
             { "right click sets the end", Action::press, 744.0f, right, 12400, 24800 },
             { "drag right of the start moves the end", Action::drag, 900.0f, 0, 12400, 28700 },
             { "drag left of the start moves the start", Action::drag, 40.0f, 0, 7200, 28700 } })
    {
        // Column 248 is 6200 + 6200 = 12400, 744 is 24800, 900 is 28700 and 40 is 7200. The first
        // click leaves the end at 49600, beyond the view.
        SCOPED_TRACE (step.what);
        mouse (step.action, step.x, 100.0f, juce::ModifierKeys (step.mods));
        EXPECT_EQ (ui->player.regionStart.load(), step.start);
        EXPECT_EQ (ui->player.regionEnd.load(), step.end);
        EXPECT_EQ (ui->waveform.startMarkerX(), (int) (step.start - 6200) / 25);
        EXPECT_EQ (ui->waveform.endMarkerX(), (int) (step.end - 6200) / 25);
    }

    click (ui->playButton);
    // Column 500 is frame 18700, inside 7200..28700; column 992, the view's right edge, is frame
    // 31000.
    for (auto [x, position] : { std::pair { 500.0f, 18700 }, { 992.0f, 31000 } })
    {
        mouse (Action::press, x);
        ui->player.applyPendingRequest();
        EXPECT_EQ (readPosition(), position) << "column " << x << ": playing from there";
    }
}

// A click right of the region used to leave a one-frame loop: the button said "stop", the needle
// stood still and the output was a constant offset.
TEST_F (AppMouse, PlayingAfterAClickRightOfTheRegionSoundsAndMoves)
{
    loadAndMarkRegion();
    // Column 745 is frame 37250, just right of the end at 37200, so the region starts there and
    // runs to 49600.
    mouse (Action::press, 745.0f);
    click (ui->playButton);
    pumpMessages();
    ASSERT_EQ (ui->playButton.getButtonText(), "stop");

    juce::Range<float> levels;
    std::set<juce::int64> positions;
    for (int i = 0; i < 40; ++i)
    {
        const auto block = renderBlock();
        if (i >= 20) // past the engines' start-up
            levels = levels.getUnionWith (block.findMinMax (0, 0, block.getNumSamples()));
        positions.insert (ui->player.playPosition.load());
    }
    // A sounding tone spans more than 0.5 between its lowest and highest samples on channel 0,
    // whereas a constant value spans nothing.
    EXPECT_GT (levels.getLength(), 0.5f) << "a tone, not an offset";
    EXPECT_GT (positions.size(), 10u) << "the needle moves";
}

#include "WindowPlacement.h"

// Watched for the first five seconds, when the window manager puts its frame on.
PlacementKeeper::PlacementKeeper (juce::ResizableWindow& w) : window (w), wanted (w.getBounds())
{
    startTimer (100);
}

void PlacementKeeper::timerCallback()
{
    auto* peer = window.getPeer();
    if (--ticksLeft <= 0 || window.isFullScreen() || window.isMinimised())
    {
        stopTimer();
        return;
    }
    const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
    if (! frame)
        return;
    // Only the frame's own shrink is undone: a size the user gives it meanwhile stays.
    if (wanted.getWidth() - window.getWidth() == frame->getLeftAndRight()
        && wanted.getHeight() - window.getHeight() == frame->getTopAndBottom() && frame->getTopAndBottom() > 0)
        window.setSize (wanted.getWidth(), wanted.getHeight());
}

namespace
{
// The framework reads the numbers into an int, which a longer one overflows.
bool numbersFit (const juce::String& kept)
{
    for (const auto& token : juce::StringArray::fromTokens (kept, " ", {}))
        if (token.trimCharactersAtStart ("-").length() > 9 && token.containsOnly ("-0123456789"))
            return false;
    return true;
}
} // namespace

void restorePlacement (juce::ResizableWindow& window, const juce::String& kept)
{
    // The framework keeps a restored window on a screen, but not within it.
    if (! numbersFit (kept) || ! window.restoreWindowStateFromString (kept))
        window.centreWithSize (window.getWidth(), window.getHeight());

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getBounds());
    if (display == nullptr)
        return;
    const auto area = display->userArea;
    const auto bounds = window.getBounds();
    if (bounds.getWidth() > area.getWidth() || bounds.getHeight() > area.getHeight())
        window.setBounds (area.withSizeKeepingCentre (juce::jmin (bounds.getWidth(), area.getWidth()),
                                                      juce::jmin (bounds.getHeight(), area.getHeight())));
}

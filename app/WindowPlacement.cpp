#include "WindowPlacement.h"

void restorePlacement (juce::ResizableWindow& window, const juce::String& kept)
{
    // The framework keeps a restored window on a screen, but not within it.
    if (! window.restoreWindowStateFromString (kept))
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

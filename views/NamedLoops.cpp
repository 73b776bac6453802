#include "NamedLoops.h"

#include <algorithm>

namespace named_loops
{
std::vector<int> rows (const std::vector<NamedLoop>& loops, int rowCount)
{
    std::vector<int> row (loops.size(), 0);
    std::vector<std::vector<const NamedLoop*>> taken ((size_t) juce::jmax (1, rowCount));

    for (size_t i = 0; i < loops.size(); ++i)
    {
        const auto& loop = loops[i];
        int chosen = (int) taken.size() - 1;
        for (int r = 0; r < chosen; ++r)
        {
            const bool overlaps = std::any_of (taken[(size_t) r].begin(), taken[(size_t) r].end(), [&loop] (const NamedLoop* other) {
                return loop.start < other->end && other->start < loop.end;
            });
            if (! overlaps)
            {
                chosen = r;
                break;
            }
        }
        taken[(size_t) chosen].push_back (&loop);
        row[i] = chosen;
    }

    return row;
}

void draw (juce::Graphics& g, juce::Rectangle<int> area, const WaveformViewport& view,
           const std::vector<NamedLoop>& loops, int active)
{
    const auto row = rows (loops, juce::jmax (1, area.getHeight() / (2 * rowHeight)));
    g.setFont (juce::Font (12.0f));

    for (size_t i = 0; i < loops.size(); ++i)
    {
        const auto& loop = loops[i];
        const bool highlighted = (int) i == active;
        const int left = juce::jmax (area.getX() - 1, area.getX() + view.columnOf (loop.start));
        const int right = juce::jmin (area.getRight() + 1, area.getX() + view.columnOf (loop.end));
        if (right <= area.getX() || left >= area.getRight() || right <= left)
            continue;

        const juce::Rectangle<int> span (left, area.getY() + row[i] * rowHeight, juce::jmax (2, right - left), rowHeight - 2);
        const auto colour = highlighted ? juce::Colour (0xffe8891c) : juce::Colour (0xff5b7fa6);

        if (highlighted)
        {
            g.setColour (colour.withAlpha (0.1f));
            g.fillRect (span.getX(), span.getY(), span.getWidth(), area.getBottom() - span.getY());
            g.setColour (colour);
            g.fillRect (left, area.getY(), 1, area.getHeight());
            g.fillRect (right - 1, area.getY(), 1, area.getHeight());
        }

        g.setColour (colour.withAlpha (highlighted ? 0.95f : 0.75f));
        g.fillRect (span);
        g.setColour (colour.darker (0.6f));
        g.drawRect (span);

        // The label stays readable while the span's start lies left of the view.
        g.setColour (juce::Colours::white);
        g.drawText (loop.name, span.withLeft (juce::jmax (span.getX(), area.getX()) + 4),
                    juce::Justification::centredLeft, true);
    }
}
} // namespace named_loops

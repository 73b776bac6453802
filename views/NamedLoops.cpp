/*
 * Places named loops in rows of labels along the top of the waveform. From that layout it draws
 * them and finds which one lies under a point. rows assigns rows in loop order, and labels turns
 * each loop's frames into columns through the viewport. at and draw each rebuild that layout from
 * their own arguments, so a hit matches what was drawn only while the area, view and loops stay
 * the same between the calls.
 */
#include "NamedLoops.h"

#include <algorithm>

namespace named_loops
{
std::vector<int> rows (const std::vector<NamedLoop>& loops, int rowCount)
{
    std::vector<int> row (loops.size(), 0);
    // At least one row exists even when rowCount is zero or negative, so every loop gets a row.
    std::vector<std::vector<const NamedLoop*>> taken ((size_t) juce::jmax (1, rowCount));

    for (size_t i = 0; i < loops.size(); ++i)
    {
        const auto& loop = loops[i];
        // The last row is the fallback, and overlap is never checked there. With two rows and
        // loops [0,100), [50,150), [60,70): the first goes to row 0, the second overlaps it and
        // goes to row 1, and the third overlaps row 0 and lands in row 1 unchecked.
        int chosen = (int) taken.size() - 1;
        for (int r = 0; r < chosen; ++r)
        {
            const bool overlaps = std::any_of (taken[(size_t) r].begin(), taken[(size_t) r].end(), [&loop] (const NamedLoop* other) {
                // Spans are half-open, so [0,100) and [100,200) do not overlap and can share a
                // row.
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

namespace
{
// Where each loop's label lies in the area; empty for a loop outside the view.
std::vector<juce::Rectangle<int>> labels (juce::Rectangle<int> area, const WaveformViewport& view, const std::vector<NamedLoop>& loops)
{
    // One row per 32 pixels of height, each 16 high: an area 100 high gets 3 rows, filling at most
    // half of it.
    const auto row = rows (loops, juce::jmax (1, area.getHeight() / (2 * rowHeight)));
    std::vector<juce::Rectangle<int>> spans (loops.size());
    for (size_t i = 0; i < loops.size(); ++i)
    {
        // Edges are clamped to one pixel beyond the area, so the outline of a span the view cuts
        // off falls just outside the area rather than inside it.
        const int left = juce::jmax (area.getX() - 1, area.getX() + view.columnOf (loops[i].start));
        const int right = juce::jmin (area.getRight() + 1, area.getX() + view.columnOf (loops[i].end));
        // A span wholly outside the view stays empty; a very short loop is still drawn 2 pixels
        // wide.
        if (right > area.getX() && left < area.getRight() && right > left)
            spans[i] = { left, area.getY() + row[i] * rowHeight, juce::jmax (2, right - left), rowHeight - 2 };
    }
    return spans;
}
} // namespace

int at (juce::Point<int> point, juce::Rectangle<int> area, const WaveformViewport& view, const std::vector<NamedLoop>& loops)
{
    const auto spans = labels (area, view, loops);
    // Searches from the end because later labels are drawn over earlier ones.
    for (int i = (int) spans.size() - 1; i >= 0; --i)
        if (spans[(size_t) i].contains (point))
            return i;
    return -1;
}

void draw (juce::Graphics& g, juce::Rectangle<int> area, const WaveformViewport& view,
           const std::vector<NamedLoop>& loops, int active)
{
    const auto spans = labels (area, view, loops);
    g.setFont (juce::Font (12.0f));

    for (size_t i = 0; i < loops.size(); ++i)
    {
        const auto& loop = loops[i];
        const bool highlighted = (int) i == active;
        const auto& span = spans[i];
        if (span.isEmpty())
            continue;
        const int left = span.getX(), right = span.getRight();
        const auto colour = highlighted ? juce::Colour (0xffe8891c) : juce::Colour (0xff5b7fa6);

        if (highlighted)
        {
            g.setColour (colour.withAlpha (0.1f));
            // The active loop's tint runs from its label down to the bottom of the area.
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
        // Text starts 4 pixels inside whichever lies further right, the span's start or the area's
        // left edge.
        g.drawText (loop.name, span.withLeft (juce::jmax (span.getX(), area.getX()) + 4),
                    juce::Justification::centredLeft, true);
    }
}
} // namespace named_loops

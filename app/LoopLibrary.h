#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The named loops of one file, kept in the order they come in the file (by start, then end), so
// that "the next loop" follows the music. A loop not named by the user is named by its place,
// "loop N" for the Nth, and renamed as loops come and go: the number a key plays is the number
// shown. One of them may be active: the one the play region was last taken from, which follows
// the region's edits. [message thread]
class LoopLibrary final
{
public:
    struct Loop
    {
        juce::String name;
        juce::int64 start = 0, end = 0; // frames, end excluded

        bool operator== (const Loop& other) const { return name == other.name && start == other.start && end == other.end; }
    };

    // Adds the region as a loop named by its place and makes it active; a region already kept only
    // becomes active. The loop's index.
    int add (juce::int64 start, juce::int64 end);

    // A name is trimmed; an empty one is refused (false) and the old name stays. A name of the
    // form "loop N" counts as no name of the user's.
    static bool isPlaceName (const juce::String& name);
    bool rename (int index, const juce::String& name);
    void remove (int index);

    // Makes the loop active; false for an index out of range.
    bool select (int index);
    // The loop after (before) the active one, wrapping around; the first (last) one when none is
    // active. Empty when there are no loops.
    std::optional<int> next() const;
    std::optional<int> previous() const;

    // The active loop takes the region's new edges (and moves to keep the order).
    void moveActive (juce::int64 start, juce::int64 end);
    // No loop is active any more (the region was taken from elsewhere).
    void deselect() noexcept { active = -1; }

    // Everything at once, as remembered: the loops sorted, the active one kept if in range.
    void replace (std::vector<Loop> loops, int activeIndex);

    const std::vector<Loop>& loops() const noexcept { return kept; }
    int activeIndex() const noexcept { return active; }
    const Loop* activeLoop() const noexcept { return active >= 0 ? &kept[(size_t) active] : nullptr; }

private:
    // Sorts the loops, names each one without a name of the user's by its place, and returns the
    // new index of the one that was at `index`.
    int sortKeeping (int index);

    std::vector<Loop> kept;
    int active = -1;
};

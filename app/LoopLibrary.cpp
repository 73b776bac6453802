/*
 * Keeps a file's loops as a vector sorted by start, then end, with an index to the active one;
 * changes that can reorder or remove loops go through sortKeeping, which re-sorts, renames
 * place-named loops by position and reports where the followed loop landed.
 */
#include "LoopLibrary.h"

#include <algorithm>

int LoopLibrary::add (juce::int64 start, juce::int64 end)
{
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].start == start && kept[i].end == end)
            return active = (int) i;

    kept.push_back ({ {}, start, end });
    return active = sortKeeping ((int) kept.size() - 1);
}

bool LoopLibrary::isPlaceName (const juce::String& name)
{
    const auto number = name.fromFirstOccurrenceOf ("loop ", false, false);
    // startsWith is checked too; "loop " alone or "loop 3a" is a user's name.
    return name.startsWith ("loop ") && number.isNotEmpty() && number.containsOnly ("0123456789");
}

bool LoopLibrary::rename (int index, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (index < 0 || index >= (int) kept.size() || trimmed.isEmpty())
        return false;
    kept[(size_t) index].name = trimmed;
    return true;
}

void LoopLibrary::remove (int index)
{
    if (index < 0 || index >= (int) kept.size())
        return;
    kept.erase (kept.begin() + index);
    // Removing index 0 of three while index 2 is active leaves it at 1, and the re-sort renames
    // its "loop 3" to "loop 2".
    if (active == index)
        active = -1;
    else if (active > index)
        --active;
    active = sortKeeping (active);
}

bool LoopLibrary::select (int index)
{
    if (index < 0 || index >= (int) kept.size())
        return false;
    active = index;
    return true;
}

std::optional<int> LoopLibrary::next() const
{
    if (kept.empty())
        return std::nullopt;
    return active < 0 ? 0 : (active + 1) % (int) kept.size();
}

std::optional<int> LoopLibrary::previous() const
{
    if (kept.empty())
        return std::nullopt;
    const int count = (int) kept.size();
    // Adding count before the modulo keeps the result non-negative: active 0 of 3 gives 2.
    return active < 0 ? count - 1 : (active + count - 1) % count;
}

void LoopLibrary::moveActive (juce::int64 start, juce::int64 end)
{
    if (active < 0)
        return;
    kept[(size_t) active].start = start;
    kept[(size_t) active].end = end;
    active = sortKeeping (active);
}

void LoopLibrary::replace (std::vector<Loop> loops, int activeIndex)
{
    kept = std::move (loops);
    active = activeIndex >= 0 && activeIndex < (int) kept.size() ? activeIndex : -1;
    active = sortKeeping (active);
}

int LoopLibrary::sortKeeping (int index)
{
    const Loop* const followed = index >= 0 ? &kept[(size_t) index] : nullptr;
    // A copy is taken before sorting, as the sort moves what the pointer points at; it is found
    // again by equal name and edges, the first such loop.
    const Loop copy = followed != nullptr ? *followed : Loop {};
    std::stable_sort (kept.begin(), kept.end(),
                      [] (const Loop& a, const Loop& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    const int found = followed != nullptr ? (int) (std::find (kept.begin(), kept.end(), copy) - kept.begin()) : -1;
    // Names are given after the search, which matches the old name; a user's name of the form
    // "loop N" is renumbered here too.
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].name.isEmpty() || isPlaceName (kept[i].name))
            kept[i].name = "loop " + juce::String ((int) i + 1);
    return found;
}

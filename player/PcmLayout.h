#pragma once
#include <juce_core/juce_core.h>

#include <optional>

// Where the audio data of a WAV or AIFF file begins, read from the file's own bytes: the
// framework's readers trust the sizes a header claims, and its AIFF reader even uses sample-rate
// bytes that never arrived.
namespace pcm_layout
{
enum class Container
{
    other, // not a WAV or AIFF file
    wav,
    aiff
};

struct Layout
{
    Container container = Container::other;
    bool headerComplete = true;          // false: an AIFF whose COMM or SSND header is cut short
    std::optional<juce::int64> dataStart; // byte offset of the first audio frame, when found
};

// Walks the chunks of `stream` from its start, never past its end, and puts the read position
// back where it was.
Layout read (juce::InputStream& stream);
} // namespace pcm_layout

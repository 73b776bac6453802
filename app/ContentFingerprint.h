#pragma once
#include <juce_core/juce_core.h>

// Names a file by its contents, so that a renamed or moved file is still known: the SHA-256 (64
// hex digits) of the file's length and of its bytes. A file up to sampledBytes long is read whole;
// a longer one only in sampleCount chunks spread evenly from its first to its last byte, so that
// an hour of audio costs no more than a small file. A change to a long file that leaves its length
// and every chunk as they were goes unseen. Empty for a file that cannot be read. [any thread;
// meant for the loader thread]
namespace content_fingerprint
{
inline constexpr int sampleCount = 16;
inline constexpr juce::int64 chunkBytes = 64 * 1024;
inline constexpr juce::int64 sampledBytes = sampleCount * chunkBytes;

juce::String of (const juce::File& file);
} // namespace content_fingerprint

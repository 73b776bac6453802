/*
 * Computes the fingerprint: an 8-byte length, then either the whole file or sixteen spread chunks,
 * hashed with SHA-256. Any read that falls short gives an empty string.
 */
#include "ContentFingerprint.h"

#include <juce_cryptography/juce_cryptography.h>

namespace content_fingerprint
{
namespace
{
// Appends count bytes read from offset; false when the file gives fewer.
bool append (juce::MemoryOutputStream& hashed, juce::FileInputStream& in, juce::int64 offset, juce::int64 count)
{
    return in.setPosition (offset) && hashed.writeFromInputStream (in, count) == count;
}
} // namespace

juce::String of (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return {};

    const auto length = in.getTotalLength();
    // The capacity is the bytes to be read plus 8 for the length.
    juce::MemoryOutputStream hashed ((size_t) (std::min (length, sampledBytes) + 8));
    hashed.writeInt64 (length);

    if (length <= sampledBytes)
    {
        if (! append (hashed, in, 0, length))
            return {};
    }
    else
    {
        // Chunk i starts at (length - chunkBytes) * i / 15, so chunk 0 starts at byte 0 and chunk
        // 15 ends on the last byte. Since length > 16 * chunkBytes, the starts are at least
        // chunkBytes apart and no two chunks overlap.
        for (juce::int64 i = 0; i < sampleCount; ++i)
            if (! append (hashed, in, (length - chunkBytes) * i / (sampleCount - 1), chunkBytes))
                return {};
    }

    return juce::SHA256 (hashed.getData(), hashed.getDataSize()).toHexString();
}
} // namespace content_fingerprint

/*
 * Finds where the sample frames of a WAV or AIFF file begin by walking its chunk headers itself.
 * read checks the 12-byte container header. walkChunks then steps from chunk to chunk by each
 * header's length, in the container's byte order, and stops at a WAV data chunk or where the bytes
 * run out. For AIFF it also records whether a whole COMM chunk and an SSND start were found.
 */
#include "PcmLayout.h"

#include <cstring>

namespace pcm_layout
{
namespace
{
constexpr int chunkHeaderBytes = 8;  // four-letter name, then the length
constexpr juce::int64 aiffCommonBytes = 18; // channels, frames, bits, 80-bit rate
constexpr juce::int64 aiffSoundHeaderBytes = 8; // offset and block size before the frames

bool isName (const char* bytes, const char* name)
{
    return std::memcmp (bytes, name, 4) == 0;
}

juce::uint32 lengthOf (const char* chunkHeader, Container container)
{
    return container == Container::wav ? juce::ByteOrder::littleEndianInt (chunkHeader + 4)
                                       : juce::ByteOrder::bigEndianInt (chunkHeader + 4);
}

Layout walkChunks (juce::InputStream& stream, Container container)
{
    Layout layout;
    layout.container = container;
    const juce::int64 fileBytes = stream.getTotalLength();
    bool hasCommon = false;

    // The walk begins after the 12-byte container header and goes on only while a whole chunk
    // header fits in the file.
    for (juce::int64 position = 12; position + chunkHeaderBytes <= fileBytes;)
    {
        char header[chunkHeaderBytes];
        if (! stream.setPosition (position) || stream.read (header, chunkHeaderBytes) != chunkHeaderBytes)
            break;
        const juce::int64 length = lengthOf (header, container);
        const juce::int64 body = position + chunkHeaderBytes;

        if (container == Container::wav && isName (header, "data"))
        {
            layout.dataStart = body;
            return layout;
        }
        if (container == Container::aiff && isName (header, "COMM"))
        {
            // A COMM chunk shorter than 18 bytes, or one running past the file's end, ends the
            // walk and leaves headerComplete false.
            hasCommon = length >= aiffCommonBytes && body + length <= fileBytes;
            if (! hasCommon)
                break;
        }
        if (container == Container::aiff && isName (header, "SSND"))
        {
            char offset[4];
            if (body + aiffSoundHeaderBytes > fileBytes || ! stream.setPosition (body) || stream.read (offset, 4) != 4)
                break;
            // The SSND offset field skips extra bytes before the frames: SSND at 100 gives body
            // 108, and an offset of 0 puts the data at 116. The walk continues past it.
            layout.dataStart = body + aiffSoundHeaderBytes + juce::ByteOrder::bigEndianInt (offset);
        }
        // Example: a chunk at 12 with length 5 gives a next chunk at 12 + 8 + 5 + 1 = 26.
        position = body + length + (length & 1); // chunks are padded to an even length
    }

    // The reader needs COMM and the start of SSND; a file that ends before them is cut short.
    if (container == Container::aiff)
        layout.headerComplete = hasCommon && layout.dataStart.has_value();
    return layout;
}
} // namespace

Layout read (juce::InputStream& stream)
{
    const juce::int64 start = stream.getPosition();
    char magic[12];
    Layout layout;
    if (stream.setPosition (0) && stream.read (magic, 12) == 12)
    {
        if ((isName (magic, "RIFF") || isName (magic, "RF64")) && isName (magic + 8, "WAVE"))
            layout = walkChunks (stream, Container::wav);
        else if (isName (magic, "FORM") && (isName (magic + 8, "AIFF") || isName (magic + 8, "AIFC")))
            layout = walkChunks (stream, Container::aiff);
    }
    // Restored on every path, including when the first 12 bytes could not be read.
    stream.setPosition (start);
    return layout;
}
} // namespace pcm_layout

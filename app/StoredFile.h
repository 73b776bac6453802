#pragma once
#include <juce_core/juce_core.h>

// Reads one of the program's own small files (a file's record, the preferences) whole, as UTF-8
// text. Only a regular file of at most mostBytes is read: a link to a device or a FIFO would block the
// start for ever, and nothing the program writes is that large. [any thread]
namespace stored_file
{
struct Contents
{
    bool found = false;    // false: there is nothing at the path (not even a dangling link)
    juce::String text;     // the file's text when problem is empty
    juce::String problem;  // one line: why it was not read; empty when it was
};

Contents read (const juce::File& file, juce::int64 mostBytes);
} // namespace stored_file

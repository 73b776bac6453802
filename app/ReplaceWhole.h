#pragma once
#include <juce_core/juce_core.h>

// Writes the text to a temporary file beside the target, which replaces the target only once it
// holds all of the text: a failed write (a full disk, a size limit, a read-only folder) leaves the
// previous file whole and gives false. [any thread]
bool replaceWhole (const juce::File& target, const juce::String& text);

#pragma once
#include <juce_core/juce_core.h>

#include <memory>

// The framework's JSON and XML parsers, behind a check of how deeply the text nests: they
// recurse once per level, so a file of a few hundred thousand brackets would overflow the
// stack. Nothing the program writes nests deeper than a few levels. [any thread]
namespace bounded_parse
{
constexpr int mostDepth = 64;

juce::Result json (const juce::String& text, juce::var& parsed);

// Null with the reason in `problem` when the text is not XML or nests too deeply.
std::unique_ptr<juce::XmlElement> xml (const juce::String& text, juce::String& problem);
} // namespace bounded_parse

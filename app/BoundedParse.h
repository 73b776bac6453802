#pragma once
#include <juce_core/juce_core.h>

#include <memory>

// The framework's JSON and XML parsers, behind a check of the text: they recurse once per level,
// so a file of a few hundred thousand brackets would overflow the stack, and the XML parser
// loops for ever on some misplaced markup, and the JSON parser overflows on a number of many
// digits. Nothing the program writes nests deeper than a few levels or has such numbers. Give them valid UTF-8 only: on broken sequences they read past the text. [any thread]
namespace bounded_parse
{
constexpr int mostDepth = 64;

juce::Result json (const juce::String& text, juce::var& parsed);

// Null with the reason in `problem` when the text is not XML, nests too deeply or holds markup
// the parser cannot take.
std::unique_ptr<juce::XmlElement> xml (const juce::String& text, juce::String& problem);
} // namespace bounded_parse

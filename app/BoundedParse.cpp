#include "BoundedParse.h"

#include <cstring>
#include <string>

namespace bounded_parse
{
namespace
{
const juce::String tooDeep = "it nests deeper than " + juce::String (mostDepth) + " levels";
// The JSON parser reads a number's digits before its point or exponent into a 64-bit integer,
// which more digits overflow: no number the program writes has nearly as many.
constexpr int mostDigits = 18;

// Why the framework's JSON parser must not be given the text; empty when it may. Counts the open
// brackets and braces outside strings, and the digits of a number's whole part; an unbalanced
// text is the parser's to refuse.
juce::String jsonProblem (const juce::String& text)
{
    int depth = 0, digits = 0;
    bool inString = false, inFraction = false; // after a point or an exponent's letter
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool digit = c >= '0' && c <= '9';
        if (! inString)
        {
            if (c == '.' || c == 'e' || c == 'E')
                inFraction = true;
            else if (! digit && c != '-' && c != '+')
                inFraction = false;
            digits = digit && ! inFraction ? digits + 1 : 0;
            if (digits > mostDigits)
                return "it holds a number of more than " + juce::String (mostDigits) + " digits";
        }
        if (inString)
        {
            if (c == '\\')
            {
                if ((++p).isEmpty())
                    break;
            }
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > mostDepth)
                return tooDeep;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return {};
}

// Why the framework's XML parser must not be given the text; empty when it may. Refuses a
// processing instruction after the document element's start, on which that parser loops for
// ever when text follows it; counts the elements open at each tag, skipping comments, character
// data, declarations and quoted attribute values. On the UTF-8 bytes: every character of the
// markup is ASCII.
juce::String xmlProblem (const std::string& text)
{
    const auto skipPast = [&] (size_t from, const char* end) {
        const size_t at = text.find (end, from);
        return at == std::string::npos ? text.size() : at + std::strlen (end);
    };
    const auto startsWith = [&] (size_t at, const char* prefix) { return text.compare (at, std::strlen (prefix), prefix) == 0; };
    // Wherever it stands, quoted or not: the parser's idea of a quote may differ from this
    // scan's on broken markup, and the program's own files escape every '<' in their values.
    for (size_t i = text.find ('<'); i < text.size(); i = text.find ('<', i + 1))
        if (text.compare (i, 2, "<?") != 0 && text.compare (i, 2, "<!") != 0)
        {
            if (text.find ("<?", i) != std::string::npos)
                return "it holds a processing instruction inside its document";
            break;
        }

    int depth = 0;
    for (size_t i = text.find ('<'); i < text.size(); i = text.find ('<', i))
    {
        if (startsWith (i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = skipPast (i + 9, "]]>");
        else if (startsWith (i, "<!") || startsWith (i, "<?"))
            i = skipPast (i + 2, ">");
        else if (startsWith (i, "</"))
        {
            --depth;
            i = skipPast (i + 2, ">");
        }
        else
        {
            if (++depth > mostDepth)
                return tooDeep;
            char quote = 0;
            for (++i; i < text.size(); ++i)
            {
                const char c = text[i];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    if (text[i - 1] == '/')
                        --depth;
                    break;
                }
            }
        }
    }
    return {};
}
} // namespace

juce::Result json (const juce::String& text, juce::var& parsed)
{
    if (const auto problem = jsonProblem (text); problem.isNotEmpty())
        return juce::Result::fail (problem);
    return juce::JSON::parse (text, parsed);
}

std::unique_ptr<juce::XmlElement> xml (const juce::String& text, juce::String& problem)
{
    problem = xmlProblem (text.toStdString());
    if (problem.isNotEmpty())
        return nullptr;
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    if (element == nullptr)
        problem = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("it is not XML");
    return element;
}
} // namespace bounded_parse

#include "BoundedParse.h"

#include <cstring>
#include <string>

namespace bounded_parse
{
namespace
{
const juce::String tooDeep = "it nests deeper than " + juce::String (mostDepth) + " levels";

// Counts the open brackets and braces outside strings; an unbalanced text is the parser's to refuse.
bool jsonWithinDepth (const juce::String& text)
{
    int depth = 0;
    bool inString = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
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
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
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
    if (! jsonWithinDepth (text))
        return juce::Result::fail (tooDeep);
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

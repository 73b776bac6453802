/*
 * Checks the text's shape by hand (sign, digits, point, exponent) before strtod converts it, so
 * the C library's wider syntax never gets through.
 */
#include "DecimalNumber.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// The digits from `at` on; returns how many.
size_t digits (const std::string& text, size_t& at)
{
    const size_t start = at;
    while (at < text.size() && isDigit (text[at]))
        ++at;
    return at - start;
}
} // namespace

std::optional<double> decimalNumber (const std::string& text)
{
    const size_t first = text.find_first_not_of (" \t");
    if (first == std::string::npos)
        return std::nullopt;
    // Leading and trailing spaces and tabs are cut; all-blank text was refused above.
    const std::string number = text.substr (first, text.find_last_not_of (" \t") + 1 - first);

    size_t at = 0;
    if (number[at] == '+' || number[at] == '-')
        ++at;
    size_t mantissa = digits (number, at);
    if (at < number.size() && number[at] == '.')
        mantissa += digits (number, ++at);
    // A point needs a digit on at least one side: "." and "-" are refused, ".5" and "5." accepted.
    if (mantissa == 0)
        return std::nullopt;
    if (at < number.size() && (number[at] == 'e' || number[at] == 'E'))
    {
        if (++at < number.size() && (number[at] == '+' || number[at] == '-'))
            ++at;
        if (digits (number, at) == 0)
            return std::nullopt;
    }
    // Anything left over, as in "1.5x", refuses the whole text.
    if (at != number.size())
        return std::nullopt;

    const double value = std::strtod (number.c_str(), nullptr);
    // Values beyond double's range, like "1e999", come back infinite and are refused.
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

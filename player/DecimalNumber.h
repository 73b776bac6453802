#pragma once
#include <optional>
#include <string>

// A number as a person types it on a command line or in a field: decimal digits with an optional
// sign, point and exponent, and spaces on either side. Not hexadecimal, "inf" or "nan", which
// the C library would also read; nothing past the number. [any thread]
std::optional<double> decimalNumber (const std::string& text);

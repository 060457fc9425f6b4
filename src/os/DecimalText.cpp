#include "os/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <string>

// Read with from_chars, never stod or strtod: those follow LC_NUMERIC, under which "1.5" or "1,5"
// would each read as 1 for some user.
std::optional<double> ParseDecimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const size_t separator = text.find_first_of(".,");
    const std::string_view whole = text.substr(0, separator);
    const std::string_view fraction = separator == std::string_view::npos ? "" : text.substr(separator + 1);
    if (whole.size() + fraction.size() == 0 || !std::all_of(whole.begin(), whole.end(), isDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return std::nullopt;
    const std::string plain = std::string(whole.empty() ? "0" : whole) + '.' + std::string(fraction) + '0';
    double value = 0;
    if (std::from_chars(plain.data(), plain.data() + plain.size(), value).ec != std::errc())
        return std::nullopt;  // beyond a double's range
    return negative ? -value : value;
}

std::string DecimalText(double value) {
    char text[400];  // a double's longest fixed form: 309 whole digits, or 324 decimals
    return std::string(text, std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed).ptr);
}

#pragma once

#include <optional>
#include <string_view>

// A number as a user writes it in KORVELIN.ini: an optional sign, digits and at most one decimal
// separator, a point or a comma ("-1.25", "1,5", ".5"); nothing else, no exponent, no spaces. The same
// under every locale.
std::optional<double> ParseDecimal(std::string_view text);

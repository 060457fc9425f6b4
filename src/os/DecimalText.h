#pragma once

#include <optional>
#include <string>
#include <string_view>

// A number as a user writes it in KORVELIN.ini: an optional sign, digits and at most one decimal
// separator, a point or a comma ("-1.25", "1,5", ".5"); nothing else, no exponent, no spaces. The same
// under every locale.
std::optional<double> ParseDecimal(std::string_view text);

// The shortest decimal that reads back as the value, with a point and never an exponent: 30.5 for
// "30,50", 30 for "+30", 100000000000 for 1e11. Minus zero is 0. The same under every locale.
std::string DecimalText(double value);

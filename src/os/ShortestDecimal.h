#pragma once

// The shortest decimal that reads back as the single-precision value, as a double: 10.2f goes out as
// 10.2 in JSON, not as the 10.199999809265137 its double widening would print. Minus zero is 0. The
// same under every locale.
double ShortestDecimal(float value);

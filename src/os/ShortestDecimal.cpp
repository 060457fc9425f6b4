#include "os/ShortestDecimal.h"

#include <charconv>

// Read back with from_chars, never stod or strtod: those follow LC_NUMERIC, which the application
// object takes from the environment, and under ru_RU.UTF-8 they stop at the point (23.5 read as 23).
double ShortestDecimal(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value + 0.0f).ptr;
    double decimal = 0;
    std::from_chars(text, end, decimal);
    return decimal;
}

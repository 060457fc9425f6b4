#include "os/ShortestDecimal.h"

#include <charconv>
#include <string>

double ShortestDecimal(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value + 0.0f).ptr;
    return std::stod(std::string(text, end));
}

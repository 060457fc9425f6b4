#include "os/VisibleText.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Escape(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the text's start, 0 if there is none: overlong
// forms, surrogates and code points beyond U+10FFFF are not UTF-8.
std::size_t SequenceLength(std::string_view text) {
    constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead > 0xF4 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || text.size() < length)
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continuation(static_cast<unsigned char>(text[i])))
            return 0;
        code = code << 6 | (text[i] & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lowest[length] || code > 0x10FFFF || surrogate ? 0 : length;
}

// Line and paragraph separators end a line for some readers, and bidirectional controls reorder
// what follows them on the screen: either could make a line look like another.
bool MovesText(std::string_view character) {
    if (character.size() != 3 || static_cast<unsigned char>(character[0]) != 0xE2)
        return false;
    const char32_t code = 0x2000 | (static_cast<unsigned char>(character[1]) & 0x3F) << 6 |
                          (static_cast<unsigned char>(character[2]) & 0x3F);
    return code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

char32_t CodePoint(std::string_view character) {
    char32_t code = static_cast<unsigned char>(character[0]) & (0x7F >> character.size());
    for (std::size_t i = 1; i < character.size(); ++i)
        code = code << 6 | (character[i] & 0x3F);
    return code;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string visible;
    visible.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        const std::size_t length = byte < 0x80 ? 1 : SequenceLength(text);
        if (byte < 0x20 || byte == 0x7F || length == 0)
            visible += Escape("\\x%02x", byte);
        else if ((byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) || MovesText(text.substr(0, length)))
            visible += Escape("\\u%04x", CodePoint(text.substr(0, length)));
        else
            visible += text.substr(0, length);
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return visible;
}

std::string QuotedText(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return '"' + VisibleText(escaped) + '"';
}

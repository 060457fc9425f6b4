#include "cycle/TimeStamp.h"

#include <charconv>

namespace {

// Zero-padded to two digits; a field of more digits keeps them all.
char* TwoDigits(char* out, char* end, int value) {
    if (value < 0 || value > 99)
        return std::to_chars(out, end, value).ptr;
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

}  // namespace

// Digits into a buffer of our own: a stamp is made at every reading, and QString::arg for each field
// was most of a reading's own cost.
QString FormatTimeStamp(const LocalTime& time) {
    char text[96];
    char* const end = text + sizeof text;
    char* out = TwoDigits(text, end, time.Day);
    *out++ = '.';
    out = TwoDigits(out, end, time.Month);
    *out++ = '.';
    out = std::to_chars(out, end, time.Year).ptr;
    *out++ = ',';
    *out++ = ' ';
    out = TwoDigits(out, end, time.Hour);
    *out++ = ':';
    out = TwoDigits(out, end, time.Minute);
    *out++ = ':';
    out = TwoDigits(out, end, time.Second);
    return QString::fromLatin1(text, out - text);
}

#include "os/CodePage.h"

#include <iconv.h>

#include <memory>
#include <stdexcept>

namespace {

// Converts between code pages one character at a time, so that a character the target lacks can
// be replaced instead of ending the conversion.
std::string Convert(const char* to, const char* from, std::string_view input, size_t unit,
                    std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);

    std::string output;
    char buffer[8];
    for (size_t at = 0; at + unit <= input.size(); at += unit) {
        char* in = const_cast<char*>(input.data() + at);
        size_t inLeft = unit;
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
            output += replacement;
        else
            output.append(buffer, static_cast<size_t>(out - buffer));
    }
    return output;
}

}  // namespace

QString FromWindows1251(std::string_view bytes) {
    // Every byte but 0x98 has a character in Windows-1251; that one reads as U+FFFD.
    const std::string utf16 = Convert("UTF-16LE", "CP1251", bytes, 1, std::string("\xFD\xFF", 2));
    return QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size() / 2));
}

std::string ToWindows1251(const QString& text) {
    const std::u32string ucs4 = text.toStdU32String();
    return Convert("CP1251", "UTF-32LE", std::string_view(reinterpret_cast<const char*>(ucs4.data()), ucs4.size() * 4),
                   4, "?");
}

#include "settings/ProfileReader.h"

#include "os/CodePage.h"
#include "os/RegularFile.h"

#include <cstring>
#include <new>
#include <optional>

// Where settings files written for Windows depend on the Windows profile reader's own habits, this
// reader follows what that reader was observed to do (Wine's profile tests, which also run on
// Windows, and published Windows 10 black-box tests). Each such choice has a one-line comment.

namespace {

// The Windows reader's value buffer is 2048 characters including the terminating zero.
constexpr std::size_t MaxValueLength = 2047;

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16Bom = "\xFF\xFE";

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Little-endian UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes) {
    std::string out;
    const auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
        }
    }
    return out;
}

// Windows trims space, tab and vertical tab around lines, names and values (WelliSolutions tests).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The names asked for lose leading and trailing spaces only; a tab in them never matches (Windows).
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

bool IsValidUtf8(std::string_view s, bool& hasNonAscii) {
    hasNonAscii = false;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        hasNonAscii = true;
        std::size_t length;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0)
                lo = 0xA0;  // no overlong forms
            if (b0 == 0xED)
                hi = 0x9F;  // no UTF-16 surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0)
                lo = 0x90;  // no overlong forms
            if (b0 == 0xF4)
                hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto bk = static_cast<unsigned char>(s[i + k]);
            if (bk < 0x80 || bk > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

// The value of `key` in the first section named `section`, as the text rule gives it (before the
// length limit), or nothing when the section or the key is missing.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section, std::string_view key) {
    section = TrimSpaces(section);
    key = TrimSpaces(key);
    // An empty key name is never found (Wine tests on Windows: an empty lpKeyName gives the default).
    if (key.empty())
        return std::nullopt;

    bool inSection = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // CR, LF and CR LF each end a line, in any mix (Windows reads CR-only files: Wine tests).
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        // A NUL byte ends its line (Windows returns C strings; its own NUL handling is undocumented).
        if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
            line = line.substr(0, nul);
        }
        // Blanks before a section or key line are ignored (Windows).
        line = TrimBlanks(line);
        if (line.empty())
            continue;

        if (line.front() == '[') {
            // The name ends at the first "]" or the line end; blanks inside the brackets go (Windows).
            std::string_view name = line.substr(1);
            name = TrimBlanks(name.substr(0, name.find(']')));
            // Only the first section of a name counts; keys of a later duplicate are never found (Windows).
            if (inSection)
                return std::nullopt;
            inSection = EqualsIgnoreAsciiCase(name, section);
            continue;
        }
        // Lines before the first section belong to no section that can be asked for (Windows).
        if (!inSection)
            continue;
        // A line whose first non-blank is ";" is a comment even when it holds "=" (Windows).
        if (line.front() == ';')
            continue;

        const std::size_t eq = line.find('=');
        // A line without "=" is no key and reads as missing (Wine tests on Windows, key "name3").
        if (eq == std::string_view::npos)
            continue;
        // The first occurrence of a key in the section wins (Windows).
        if (!EqualsIgnoreAsciiCase(TrimBlanks(line.substr(0, eq)), key))
            continue;

        std::string_view value = TrimBlanks(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return std::nullopt;
}

std::optional<int32_t> ParseInteger(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;

    std::size_t prefix = 0;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
        prefix = 1;
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        prefix = 2;
    }
    if (prefix != 0) {
        std::string_view digits = s.substr(prefix);
        if (digits.empty())
            return std::nullopt;
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        if (digits.size() > 8)
            return std::nullopt;
        uint32_t value = 0;
        for (const char c : digits) {
            uint32_t d;
            if (c >= '0' && c <= '9') {
                d = static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                d = static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                d = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
            value = (value << 4) | d;
        }
        return static_cast<int32_t>(value);  // two's complement (defined since C++20)
    }

    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    if (s.size() > 10)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : s)
        value = value * 10 + (c - '0');
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// No settings file comes near this; a larger file is something else (a log, a mistaken copy, a
// sparse file) and reads as empty, so start-up never waits on it and never holds it in memory.
constexpr std::size_t MaxFileSize = 1 << 20;

// A missing file reads as empty; so does one that cannot be read, is too large or is no regular
// file (directory, FIFO, device), and `why` then tells which.
std::string ReadSettingsFile(const std::string& fileName, std::string& why) {
    RegularFile file = ReadRegularFile(fileName, MaxFileSize);
    switch (file.Why) {
    case RegularFile::Refusal::None:
    case RegularFile::Refusal::Missing:
        break;
    case RegularFile::Refusal::Unreadable:
        why = std::string("cannot be read: ") + std::strerror(file.Error);
        break;
    case RegularFile::Refusal::Folder:
        why = "is a folder";
        break;
    case RegularFile::Refusal::NotRegular:
        why = "is no regular file";
        break;
    case RegularFile::Refusal::TooLarge:
        why = "is larger than 1 MiB";
        break;
    }
    return std::move(file.Bytes);
}

// At most 2047 characters: bytes of a Windows-1251 file, whole characters of a UTF-8 or UTF-16
// one, so the cut never falls inside a character.
std::string_view CutValue(std::string_view value, bool utf8) {
    if (!utf8)
        return value.substr(0, MaxValueLength);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(value[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == MaxValueLength)
            return value.substr(0, i);
    }
    return value;
}

}  // namespace

ProfileReader::ProfileReader(const std::string& fileName) {
    try {
        Load(ReadSettingsFile(fileName, unusable_));
    } catch (const std::bad_alloc&) {
        text_.clear();  // a file too large for memory reads as empty rather than ending the program
        utf8_ = false;
        unusable_ = "is too large to be read";
    }
}

ProfileReader ProfileReader::FromBytes(std::string_view bytes) {
    ProfileReader reader;
    reader.Load(std::string(bytes));
    return reader;
}

void ProfileReader::Load(std::string bytes) {
    const std::string_view view = bytes;
    // Windows reads a file that starts with the UTF-16 mark as Unicode text: so do we, as UTF-8.
    if (view.starts_with(Utf16Bom)) {
        text_ = Utf16ToUtf8(view.substr(Utf16Bom.size()));
        utf8_ = true;
        return;
    }
    // A UTF-8 BOM is dropped, not kept in line 1 as Windows would (which loses a section there).
    const bool bom = view.starts_with(Utf8Bom);
    if (bom)
        bytes.erase(0, Utf8Bom.size());
    text_ = std::move(bytes);
    bool hasNonAscii = false;
    const bool valid = IsValidUtf8(text_, hasNonAscii);
    utf8_ = valid && (bom || hasNonAscii);
}

std::string ProfileReader::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    std::optional<std::string_view> value = FindValue(text_, section, key);
    if (!value) {
        // Windows returns the default without its trailing spaces (MSDN; Wine tests on Windows).
        while (!defaultValue.empty() && defaultValue.back() == ' ')
            defaultValue.remove_suffix(1);
        value = defaultValue;
    }
    // Windows 10 wraps values of 65536 characters or more instead of cutting them.
    return std::string(CutValue(*value, utf8_));
}

int32_t ProfileReader::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    return ReadOptionalInteger(section, key).value_or(defaultValue);
}

std::optional<int32_t> ProfileReader::ReadOptionalInteger(std::string_view section, std::string_view key) const {
    return ParseInteger(ReadString(section, key, ""));
}

QString ProfileReader::Text(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const std::string value = ReadString(section, key, defaultValue);
    return utf8_ ? QString::fromStdString(value) : FromWindows1251(value);
}

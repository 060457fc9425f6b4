#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads values from an INI file by the rules of the Windows profile reader, so that settings files
// written for the Windows program read the same here. Values are returned as the file's bytes;
// which code page they are in is told by Utf8().
class ProfileReader {
public:
    // A missing, unreadable or non-regular file, or one larger than 1 MiB, reads as empty.
    explicit ProfileReader(const std::string& fileName);
    static ProfileReader FromBytes(std::string_view bytes);

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // ReadString's value as text, decoded from the file's code page.
    QString Text(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // The number, or nothing when the key is absent or holds no number by ReadInteger's rules.
    std::optional<int32_t> ReadOptionalInteger(std::string_view section, std::string_view key) const;

    // True when the file is valid UTF-8 holding non-ASCII text (with or without a byte-order mark):
    // its values are then UTF-8; otherwise they are Windows-1251.
    bool Utf8() const { return utf8_; }
    // Why a file that is there was read as empty ("is a folder", "cannot be read: Permission
    // denied"); empty when it was read or is missing.
    const std::string& Unusable() const { return unusable_; }

private:
    ProfileReader() = default;
    void Load(std::string bytes);

    std::string text_;  // the file without any byte-order mark
    bool utf8_ = false;
    std::string unusable_;
};

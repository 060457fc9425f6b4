#pragma once

#include <string>
#include <string_view>

// Replaces the file's whole content at once: a reader sees the old content or the new one, never
// an empty or half-written file. Keeps the old file's permission bits. False when it failed; the
// old file is then left as it was and no temporary file stays behind.
bool ReplaceFile(const std::string& path, std::string_view content);

// Appends the bytes with one write at the file's real end, creating the file when missing.
bool AppendToFile(const std::string& path, std::string_view bytes);

#include "os/CharacterLocale.h"

#include <clocale>
#include <cstring>

void UseUtf8CharactersUnderC() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current && (std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

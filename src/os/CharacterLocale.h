#pragma once

// Under the C or POSIX locale (a service without LANG, a desktop started from a bare environment)
// takes C.UTF-8 for the character type alone, as Python does: hidapi turns the kernel's UTF-8 device
// strings into wide strings with the C library's multibyte functions, and under C every non-ASCII
// name would come back empty and no filter on it would match. Any other locale is left as it is.
// Call it after the application object is made (Qt sets the locale from the environment then) and
// before any device is enumerated.
void UseUtf8CharactersUnderC();

#pragma once

#include "http/HttpSettings.h"

#include <string>

// A TCP socket listening on the address, or -1 with why in `error` (strerror's words).
int ListeningSocket(const ListenAddress& address, std::string& error);

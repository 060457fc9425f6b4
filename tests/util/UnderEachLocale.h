#pragma once

#include "util/UsersLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Runs the checks under the C locale and again under ru_RU.UTF-8, whose decimal comma is where
// number reading and writing through the C library goes wrong.
template <class Checks>
void UnderEachLocale(Checks checks) {
    for (const char* locale : {"C", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(locale);
        std::optional<UsersLocale> users;
        if (std::string(locale) != "C")
            users.emplace(locale);
        ASSERT_EQ(users ? users->Error() : "", "");
        checks();
    }
}

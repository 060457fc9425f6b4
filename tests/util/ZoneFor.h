#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// The zone a case runs under, the one before put back on the way out.
class ZoneFor {
public:
    explicit ZoneFor(const char* zone) {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneFor() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneFor(const ZoneFor&) = delete;
    ZoneFor& operator=(const ZoneFor&) = delete;

private:
    std::optional<std::string> saved_;
};

// Summer time from the last Sunday of March at 02:00 to the last Sunday of October at 03:00.
inline constexpr const char* Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";

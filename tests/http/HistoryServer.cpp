// Monitoring's own server holding a long chart, as korvelind holds one after days of readings, which a
// test cannot wait for (a reading takes at least two seconds):
//     korvelin-history-server PORT SERIES_COUNT READINGS [MILLISECONDS]
// Reading n (from 1) is taken at 1236233223 + 2n seconds and reads (n % 1000) / 10 degrees. Prints
// "ready" once every reading is in, then serves until it is stopped, taking one more reading every
// MILLISECONDS when told.
#include "http/Monitoring.h"

#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s PORT SERIES_COUNT READINGS [MILLISECONDS]\n", argv[0]);
        return 2;
    }
    const ListenAddress listen{"127.0.0.1", static_cast<uint16_t>(std::atoi(argv[1]))};
    Monitoring monitoring(listen, {}, std::atoi(argv[2]), {});
    monitoring.Attached({QStringLiteral("Korvelin"), QStringLiteral("Термометр"), 5824, 1503});
    long n = 0;
    const auto read = [&] {
        ++n;
        const float value = static_cast<float>(n % 1000) / 10;
        monitoring.Reading(value, QString::number(value, 'f', 2), QString(), 1236233223 + 2 * n);
    };
    while (n < std::atol(argv[3]))
        read();
    std::puts("ready");
    std::fflush(stdout);
    if (argc == 4) {
        for (;;)
            pause();
    }
    for (const useconds_t interval = std::atoi(argv[4]) * 1000;; usleep(interval))
        read();
}

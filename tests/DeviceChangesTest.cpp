/*
 * Runs a table of device path lists through CompareDevices and checks which entries it reports as
 * gone and which as new, including order and duplicates.
 */
#include "hid/DeviceChanges.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceChanges, RemovalsLastArrivedFirstThenArrivalsInEnumerationOrder) {
    struct Case {
        const char* Name;
        std::vector<QString> Known, Present;
        // Removed holds indexes into Known, Arrived indexes into Present. With a, b, c known and
        // only b present, Removed is 2, 0; for a, a, b newly present, Arrived is 0, 2.
        std::vector<size_t> Removed, Arrived;
    };
    const Case cases[] = {
        {"first notice reports all", {}, {"a", "b", "c"}, {}, {0, 1, 2}},
        {"nothing changed", {"a", "b"}, {"b", "a"}, {}, {}},
        {"removals newest first", {"a", "b", "c"}, {"b"}, {2, 0}, {}},
        {"removal and arrival", {"a", "b"}, {"c", "a"}, {1}, {0}},
        {"a path listed twice arrives once", {}, {"a", "a", "b"}, {}, {0, 2}},
        {"a known path listed twice stays", {"a"}, {"a", "a"}, {}, {}},
        {"everything gone", {"a", "b"}, {}, {1, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const DeviceChanges changes = CompareDevices(c.Known, c.Present);
        EXPECT_EQ(changes.Removed, c.Removed);
        EXPECT_EQ(changes.Arrived, c.Arrived);
    }
}

}  // namespace

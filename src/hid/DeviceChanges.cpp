#include "hid/DeviceChanges.h"

#include <algorithm>
#include <set>

DeviceChanges CompareDevices(const std::vector<QString>& known, const std::vector<QString>& present) {
    const std::set<QString> presentSet(present.begin(), present.end());
    std::set<QString> seen(known.begin(), known.end());

    DeviceChanges changes;
    for (size_t i = known.size(); i-- > 0;)
        if (!presentSet.contains(known[i]))
            changes.Removed.push_back(i);
    for (size_t i = 0; i < present.size(); ++i)
        if (seen.insert(present[i]).second)
            changes.Arrived.push_back(i);
    return changes;
}

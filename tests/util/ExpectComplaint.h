#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// None when part is null; else exactly one complaint, and it holds part.
inline void ExpectComplaint(const std::vector<std::string>& complaints, const char* part) {
    if (!part) {
        EXPECT_TRUE(complaints.empty());
        return;
    }
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_NE(complaints[0].find(part), std::string::npos) << complaints[0];
}

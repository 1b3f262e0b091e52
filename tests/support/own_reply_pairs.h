// Write/read pairs through the exports that must each read back the value
// they wrote: a query that took an earlier query's reply for its own reads
// an older value, or fails its echo check.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "crvn2/crvn2.h"

namespace crvn::testing {

// `pairs` rounds of a user-memory write and read and an all-outputs write
// and read, with *value + 1, *value + 2, ... (*value ends at the last).
inline void expect_pairs_read_their_own_values(int32_t* value, int pairs) {
  for (int pair = 0; pair < pairs; ++pair) {
    const int32_t v = ++*value;
    int32_t got = 0;
    EXPECT_EQ(_CRVN_WriteUserMem(0, v), 1);
    EXPECT_EQ(_CRVN_ReadUserMem(0, &got), 1);
    EXPECT_EQ(got, v);
    EXPECT_EQ(_CRVN_SetOutputAll(v), 1);
    EXPECT_EQ(_CRVN_GetOutputAll(&got), 1);
    EXPECT_EQ(got, v);
  }
}

}  // namespace crvn::testing

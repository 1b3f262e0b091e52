// Byte-size texts: unit choice and significant digits at the unit borders.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/byte_size.h"

namespace {

// A single byte still reads "1 bytes". 999 × 1024 + 1023 is 999.99 KB, truncated to 999. One byte
// short of 1 MB is 1023.99 KB, which is past 1000 KB, so it shows as 0.99 MB. UINT64_MAX is just
// under 16 EB and truncates to 15.9.
TEST(ByteSizeTest, Table) {
  struct Row {
    uint64_t bytes;
    const char* text;
  };
  const Row rows[] = {
      {0, "0 bytes"},
      {1, "1 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {2047, "1.99 KB"},  // truncated, not rounded
      {10 * 1024 - 1, "9.99 KB"},
      {10 * 1024, "10.0 KB"},
      {100 * 1024, "100 KB"},
      {999 * 1024 + 1023, "999 KB"},
      {1000 * 1024, "0.97 MB"},
      {1024 * 1024 - 1, "0.99 MB"},
      {1024 * 1024, "1.00 MB"},
      {UINT64_C(5) * 1024 * 1024 * 1024 + UINT64_C(512) * 1024 * 1024, "5.50 GB"},
      {UINT64_C(1) << 40, "1.00 TB"},
      {UINT64_C(1) << 50, "1.00 PB"},
      {UINT64_C(1) << 60, "1.00 EB"},
      {UINT64_MAX, "15.9 EB"},
  };
  for (const Row& row : rows) {
    // Streaming the byte count names the failing row.
    EXPECT_EQ(dl::platform::format_byte_size(row.bytes), row.text) << row.bytes;
  }
}

}  // namespace

// The receive ring at its edges: exactly full, one byte more, and the
// indexes wrapping at 0.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/basic/console_ring.h"

namespace crvn::forms::basic {
namespace {

// 7 is odd, so i*7 runs through all 256 values before repeating. The i/256 term then shifts each
// further run of 256 by one, so a byte out of order shows up in the comparison.
uint8_t byte_of(int i) { return uint8_t(i * 7 + i / 256); }

// Pops until RingCount reaches 0 and returns the bytes in the order they came out.
std::vector<uint8_t> drain(ConsoleRing& ring) {
  std::vector<uint8_t> out;
  while (ring.RingCount() > 0) out.push_back(ring.ConsoleRingPop());
  return out;
}

// Filling to exactly kRingSize sets no overflow and leaves the write index wrapped to 0. One more
// push sets the flag, keeps the count and overwrites the newest byte. The drain then shows
// kRingSize - 1 originals followed by 0xEE.
TEST(ConsoleRing, HoldsExactlyItsSizeThenTheNextByteReplacesTheNewest) {
  auto ring = std::make_unique<ConsoleRing>();
  for (int i = 0; i < kRingSize; ++i) ring->ConsoleRingPush(byte_of(i));
  EXPECT_EQ(ring->RingCount(), kRingSize);
  EXPECT_FALSE(ring->RingOverflow());
  EXPECT_EQ(ring->RingWriteIndex(), 0);  // wrapped: the replaced byte is the ring's last

  ring->ConsoleRingPush(0xEE);
  EXPECT_TRUE(ring->RingOverflow());
  EXPECT_EQ(ring->RingCount(), kRingSize);
  EXPECT_EQ(ring->RingWriteIndex(), 0);

  const std::vector<uint8_t> out = drain(*ring);
  ASSERT_EQ(out.size(), size_t(kRingSize));
  for (int i = 0; i < kRingSize - 1; ++i) ASSERT_EQ(out[size_t(i)], byte_of(i)) << i;
  EXPECT_EQ(out.back(), 0xEE);
  EXPECT_TRUE(ring->RingOverflow()) << "only a reset clears the flag";
  ring->ResetConsoleRing();
  EXPECT_FALSE(ring->RingOverflow());
  EXPECT_EQ(ring->RingReadIndex(), 0);
}

// Pushing and popping 100 bytes first moves both indexes to 100, so the full ring ends at write
// index 100. There a further push overwrites the byte at index 99.
TEST(ConsoleRing, FullInTheMiddleReplacesTheByteBeforeTheWriteIndex) {
  auto ring = std::make_unique<ConsoleRing>();
  for (int i = 0; i < 100; ++i) ring->ConsoleRingPush(1);
  for (int i = 0; i < 100; ++i) ring->ConsoleRingPop();
  for (int i = 0; i < kRingSize; ++i) ring->ConsoleRingPush(uint8_t(i));
  ASSERT_EQ(ring->RingWriteIndex(), 100);
  ring->ConsoleRingPush(0xAA);
  ring->ConsoleRingPush(0xBB);  // replaces 0xAA in turn
  const std::vector<uint8_t> out = drain(*ring);
  ASSERT_EQ(out.size(), size_t(kRingSize));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[size_t(kRingSize - 2)], uint8_t(kRingSize - 2));
  EXPECT_EQ(out.back(), 0xBB);
}

// With the read index at kRingSize - 3, six pushes use the last three slots and then slots 0 to 2,
// which leaves the write index at 3.
TEST(ConsoleRing, IndexesWrapAtZeroAndKeepTheOrder) {
  auto ring = std::make_unique<ConsoleRing>();
  for (int i = 0; i < kRingSize - 3; ++i) ring->ConsoleRingPush(0);
  drain(*ring);
  ASSERT_EQ(ring->RingReadIndex(), kRingSize - 3);
  for (int i = 0; i < 6; ++i) ring->ConsoleRingPush(uint8_t('a' + i));
  EXPECT_EQ(ring->RingWriteIndex(), 3);
  EXPECT_EQ(drain(*ring), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
  EXPECT_EQ(ring->RingReadIndex(), 3);
  EXPECT_FALSE(ring->RingOverflow());
}

}  // namespace
}  // namespace crvn::forms::basic

// The command packet's field appends: little-endian bytes, the length byte
// counting them, and the 255-byte limit of an 8-bit length.
#include <gtest/gtest.h>

#include "core/commands/command_packet.h"

namespace crvn {
namespace {

TEST(CommandPacket, AppendsLowBytesFirstAndStopsAtTheLengthLimit) {
  const struct {
    size_t before;  // bytes already in the packet
    unsigned width;
    size_t length_after;
  } cases[] = {
      {0, 1, 1},   {0, 2, 2},     {0, 3, 3},     {0, 4, 4},  {0, 9, 4},  // at most 4 bytes a field
      {251, 4, 255}, {253, 4, 255}, {254, 2, 255}, {255, 1, 255},           // cut at 255
  };
  const uint32_t v = 0x44332211u;
  for (const auto& c : cases) {
    static CommandPacket p;
    p.reset();
    for (size_t i = 0; i < c.before; ++i) p.add8(0xEE);
    p.add(c.width, v);
    SCOPED_TRACE(testing::Message() << "before " << c.before << ", width " << c.width);
    ASSERT_EQ(p.length(), c.length_after);
    for (size_t i = c.before; i < c.length_after; ++i)
      EXPECT_EQ(p.data()[1 + i], static_cast<uint8_t>(v >> (8 * (i - c.before))));
    EXPECT_EQ(p.data()[256], 0);  // nothing past the bytes the length byte can count
  }
}

}  // namespace
}  // namespace crvn

// The emulated board's command model on its own: packets with several
// commands, several packets in one write, the decoded log, reply layouts,
// faults and the write-completion bits counted in status reads.
#include <gtest/gtest.h>

#include "board_emulator/board_model.h"

namespace emu {
namespace {

// Returns every reply that the one write produced, in order, so a test can check several packets
// fed at once.
std::vector<Bytes> feed(BoardModel& m, const Bytes& write) { return m.on_write(write.data(), write.size()); }

TEST(BoardModelTest, DecodesSeveralCommandsInOnePacketAndSeveralPacketsInOneWrite) {
  BoardModel m;
  // One packet holding two SetOutput commands, then a GetOutputAll packet.
  const auto replies = feed(m, {6, 49, 1, 1, 49, 3, 1, 1, 44});
  EXPECT_EQ(m.log(), (std::vector<std::string>{"SetOutput output=1 state=1", "SetOutput output=3 state=1",
                                               "GetOutputAll"}));
  // Outputs 1 and 3 set bits 0 and 2, so the output word reads 0x05; the leading 5 counts the echo
  // plus the 4 value bytes.
  EXPECT_EQ(replies, std::vector<Bytes>{Bytes({5, 44, 0x05, 0, 0, 0})});
  EXPECT_EQ(m.interleaved(), 0);
}

TEST(BoardModelTest, AnswersStatusItemsInMaskOrderAndCountsStatusReads) {
  BoardModel m;
  m.update([](BoardState& s) {
    s.position[1] = -2;
    s.ext_status = 0x99;
  });
  // The mask is little-endian: 0x09, 0x00, 0x40 gives 0x400009, which is bits 0, 3 and 22.
  const auto r = feed(m, {5, 70, 0x09, 0x00, 0x40, 0x00});  // items 0, 3 (Y), 22
  ASSERT_EQ(r.size(), 1u);
  // Each item takes 4 little-endian bytes after the echo, so 1 + 3×4 = 13; position -2 reads as FE
  // FF FF FF.
  EXPECT_EQ(r[0], (Bytes{13, 70, 0x20, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x99, 0, 0, 0}));
  EXPECT_EQ(m.log(), std::vector<std::string>{"GetBoardStatus mask=0x400009"});
  EXPECT_EQ(m.status_reads(), 1);
}

TEST(BoardModelTest, WriteCompletionShowsEEWritingForTheGivenStatusReads) {
  BoardModel m;
  // The write sets EEWriting for two status reads, and the third read shows the write error bit
  // instead.
  m.set_write_completion(2, true);
  feed(m, {7, 65, 1, 0, 5, 0, 0, 0});
  auto status = [&] {
    const auto r = feed(m, {5, 70, 1, 0, 0, 0});
    // Reply bytes 2 and 3 are the low 16 bits of the status word.
    return uint32_t(r.at(0).at(2)) | uint32_t(r.at(0).at(3)) << 8;
  };
  EXPECT_TRUE(status() & kStsEEWriting);
  EXPECT_TRUE(status() & kStsEEWriting);
  const uint32_t last = status();
  EXPECT_FALSE(last & kStsEEWriting);
  EXPECT_TRUE(last & kStsEEWriteError);
}

TEST(BoardModelTest, ReplyFaultsApplyInOrder) {
  BoardModel m;
  // Each write uses up one queued fault, so the four faults hit the next four writes in the order
  // they were injected.
  m.inject(ReplyFault::kShort);
  m.inject(ReplyFault::kWrongEcho);
  m.inject(ReplyFault::kNoReply);
  m.inject(ReplyFault::kWrongValueEcho);
  const Bytes query = {1, 73};
  EXPECT_EQ(feed(m, query).at(0).size(), 5u);
  EXPECT_EQ(feed(m, query).at(0).at(1), 74);
  EXPECT_TRUE(feed(m, query).empty());
  // With a wrong value echo, the write reply echoes 4 instead of the value 5 that was sent.
  EXPECT_EQ(feed(m, {7, 65, 1, 0, 5, 0, 0, 0}).at(0), (Bytes{5, 65, 4, 0, 0, 0}));
  // The queue is now empty, so this query gets a normal reply.
  EXPECT_EQ(feed(m, query).at(0), (Bytes{5, 73, 100, 0, 0, 0}));
}

TEST(BoardModelTest, FlagsACutPacketAndLogsUnknownCodes) {
  BoardModel m;
  // The length 9 promises more than the two bytes that follow, so no reply comes and the cut
  // packet counts as interleaved.
  EXPECT_TRUE(feed(m, {9, 49, 1}).empty());
  EXPECT_EQ(m.interleaved(), 1);
  feed(m, {2, 250, 1});
  // Missing fields decode as zeros and are logged as truncated, and the outputs stay unchanged.
  feed(m, {1, 49});  // fields missing
  const auto log = m.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("! packet cut short", 0), 0u);
  EXPECT_EQ(log[1], "! unknown code 250");
  EXPECT_EQ(log[2], "SetOutput output=0 state=0 (truncated)");
  EXPECT_EQ(m.state().outputs, 0u);
}

TEST(BoardModelTest, PulseSubPacketsLieBackToBack) {
  BoardModel m;
  // The length 63 covers the code, the count 59, the period 0x9C40 (40000) and 59 pulse bytes; the
  // next packet follows right after.
  Bytes w = {63, 93, 59, 0x40, 0x9C};
  w.insert(w.end(), 59, 0x01);
  const Bytes tail = {5, 93, 1, 0x40, 0x9C, 0x02};
  w.insert(w.end(), tail.begin(), tail.end());
  feed(m, w);
  EXPECT_EQ(m.state().pulses.size(), 60u);
  EXPECT_EQ(m.state().pulses.back(), 0x02);
  EXPECT_EQ(m.state().pulse_periods, (std::vector<uint32_t>{40000, 40000}));
}

TEST(BoardModelTest, ConsoleReadIsAlways64Bytes) {
  BoardModel m;
  m.update([](BoardState& s) { s.console_out.assign(70, 'x'); });
  const auto r = feed(m, {2, 98, 0});
  ASSERT_EQ(r.at(0).size(), 64u);
  // 64 bytes hold the length, the echo, the count 61 and 61 characters, which leaves 9 of the 70
  // queued.
  EXPECT_EQ(r[0][2], 61);
  EXPECT_EQ(m.state().console_out.size(), 9u);
}

// The console interpreter: what a user of the console window sees when a
// program is written to RAM, listed, saved and listed from FLASH.
TEST(BoardModelTest, ConsoleInterpreterEchoesStoresAndListsAProgram) {
  BoardModel m;
  m.enable_console_interpreter();
  auto send = [&](const std::string& text) {
    for (size_t i = 0; i < text.size(); i += 59) {
      const std::string chunk = text.substr(i, 59);
      // 59 text bytes plus the code, the flag and the count fill a 63-byte packet body.
      Bytes w = {uint8_t(chunk.size() + 3), 98, 1, uint8_t(chunk.size())};
      w.insert(w.end(), chunk.begin(), chunk.end());
      feed(m, w);
    }
  };
  auto printed = [&] {
    const std::vector<uint8_t> out = m.state().console_out;
    m.update([](BoardState& s) { s.console_out.clear(); });
    return std::string(out.begin(), out.end());
  };
  EXPECT_EQ(printed(), "> ");
  // The leading \x03 is not echoed, and each line comes back with CRLF and a fresh prompt.
  send("\x03new\n10 a = 1\n20 print a\n\n");
  EXPECT_EQ(printed(), "> new\r\n> 10 a = 1\r\n> 20 print a\r\n> \r\n> ");
  send(std::string("list\n") + std::string(58, '\0'));
  EXPECT_EQ(printed(), "list\r\n10 a = 1\r\n20 print a\r\n> ");
  // After new the RAM listing is empty, while listflash still prints the two saved lines.
  send("saveprogram\nnew\nlist\nlistflash\nbogus\n");
  EXPECT_EQ(printed(),
            "saveprogram\r\nProgram saved\r\n> new\r\n> list\r\n> listflash\r\n10 a = 1\r\n20 print a\r\n"
            "> bogus\r\nSyntax error\r\n> ");
  EXPECT_EQ(m.state().console_interpreter.flash().size(), 2u);
}

}  // namespace
}  // namespace emu

// The emulated board seen from a raw socket client (the contract other
// programs rely on) and from its command side.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "board_emulator/board.h"
#include "crvn2/mpusb.h"
#include "emulated_boards.h"

namespace {

using emu::Bytes;
// Bounds how long the command-side test waits for the board to record its writes.
constexpr auto kWait = std::chrono::milliseconds(5000);

// A raw client connection to a board socket.
class Client {
 public:
  // A SOCK_SEQPACKET socket keeps message boundaries, so each send and recv is one whole message.
  // A failed connect is only recorded in connected_, and the path is cut to fit sun_path.
  explicit Client(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    timeval tv{5, 0};  // an answer is due at once; the bound only stops a hang
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE.
  void send(const Bytes& m) { ASSERT_EQ(::send(fd_, m.data(), m.size(), MSG_NOSIGNAL), ssize_t(m.size())); }
  // One message, or "<closed>" / "<none>".
  std::string recv_text() {
    char buf[256];
    const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
    // 0 means the board closed the connection; a negative count covers the time-out and any other
    // error alike.
    if (n == 0) return "<closed>";
    if (n < 0) return "<none>";
    return std::string(buf, static_cast<size_t>(n));
  }
  Bytes recv_bytes() {
    uint8_t buf[256];
    const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
    // Close, time-out and error all give empty Bytes here.
    return n > 0 ? Bytes(buf, buf + n) : Bytes{};
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// The terminating NUL is not sent, so "W0" is two bytes.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

class BoardEmulator : public ::testing::Test {
 protected:
  crvn::testing::EmulatedBoards boards_;
};

TEST_F(BoardEmulator, HandshakeAcceptsOnePipeEachAndAnyControlChannels) {
  emu::Board& board = boards_.add("raw");
  const struct {
    const char* hello;
    const char* answer;
  } rows[] = {{"W0", "OK"}, {"W0", "NO"}, {"R0", "OK"}, {"R0", "NO"}, {"C0", "OK"}, {"C0", "OK"}, {"X0", "NO"},
              {"W", "NO"}};
  // Clients stay alive so each accepted pipe is still held while the later hellos arrive.
  std::vector<std::unique_ptr<Client>> clients;
  for (const auto& r : rows) {
    clients.push_back(std::make_unique<Client>(board.socket_path()));
    ASSERT_TRUE(clients.back()->connected());
    clients.back()->send(text(r.hello));
    EXPECT_EQ(clients.back()->recv_text(), r.answer) << r.hello;
  }
  EXPECT_TRUE(board.write_pipe_open());
  EXPECT_TRUE(board.read_pipe_open());
}

TEST_F(BoardEmulator, ControlChannelAnswersStatusThenOutput) {
  emu::Board& board = boards_.add("raw");
  Client c(board.socket_path());
  c.send(text("C0"));
  ASSERT_EQ(c.recv_text(), "OK");
  c.send({0x04, 0x60, 0x22, 0x00, 1, 0, 0, 0});  // device descriptor
  const Bytes device = c.recv_bytes();
  // A status byte 1, then the descriptor, whose first byte is its length, 18.
  ASSERT_EQ(device.size(), 19u);
  EXPECT_EQ(device[0], 1);
  EXPECT_EQ(device[1], 18);
  // Fewer than four bytes and an unknown code both get the single status byte 0.
  c.send({0x04, 0x60, 0x22});  // too short for a code
  EXPECT_EQ(c.recv_bytes(), Bytes{0});
  c.send({0x78, 0x56, 0x34, 0x12});  // unknown code
  EXPECT_EQ(c.recv_bytes(), Bytes{0});
  c.send({0x0C, 0xA0, 0x22, 0x00, 1, 0, 0, 0});  // set configuration 1
  EXPECT_EQ(c.recv_bytes(), Bytes{1});
  EXPECT_EQ(board.configuration(), 1);
}

TEST_F(BoardEmulator, RepliesWaitForTheReadPipe) {
  emu::Board& board = boards_.add("raw");
  // Queued before any client connects, the reply is delivered once a read pipe opens.
  board.push_reply({1, 2});
  EXPECT_EQ(board.pending_replies(), 1u);
  Client r(board.socket_path());
  r.send(text("R0"));
  ASSERT_EQ(r.recv_text(), "OK");
  EXPECT_EQ(r.recv_bytes(), (Bytes{1, 2}));
}

// Answers every write with its bytes reversed, twice; the byte 0xDD sends
// the board away from inside the call.
class Mirror : public emu::CommandProcessor {
 public:
  emu::Board* board = nullptr;
  // Each returned Bytes becomes one reply, queued in the order of the vector.
  std::vector<Bytes> on_write(const uint8_t* data, size_t size) override {
    if (size == 1 && data[0] == 0xDD) {
      // go_away runs inside the call; the reply returned after it is dropped, as the test checks.
      board->go_away();
      return {Bytes{0xEE}};
    }
    Bytes reversed(data, data + size);
    std::reverse(reversed.begin(), reversed.end());
    return {reversed, reversed};
  }
};

TEST_F(BoardEmulator, CommandSideRepliesAreQueuedInOrder) {
  Mirror mirror;
  emu::Board& board = boards_.add("model", &mirror);
  mirror.board = &board;
  MPUSB_HANDLE w = _MPUSBOpen(0, "vid_04d8&pid_0001", "\\MCHP_EP1", 0, 0);
  MPUSB_HANDLE r = _MPUSBOpen(0, "vid_04d8&pid_0001", "\\MCHP_EP1", 1, 0);
  const uint8_t packet[] = {2, 0x10, 0x20};
  uint8_t buf[8];
  uint32_t n = 0;
  ASSERT_EQ(_MPUSBWrite(w, packet, sizeof(packet), &n, 1000), 1);
  for (int i = 0; i < 2; ++i) {
    // One write gives two reads, each the packet reversed: {2, 0x10, 0x20} comes back as {0x20,
    // 0x10, 2}.
    ASSERT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, 5000), 1);
    EXPECT_EQ(Bytes(buf, buf + n), (Bytes{0x20, 0x10, 2}));
  }
  // Sent away from the command side: that write's reply is dropped too.
  const uint8_t away[] = {0xDD};
  ASSERT_EQ(_MPUSBWrite(w, away, 1, &n, 1000), 1);
  // Waits until the board holds both writes, so the checks below see the effect of go_away.
  ASSERT_TRUE(board.wait_for_writes(2, kWait));
  EXPECT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, 1000), 0);
  EXPECT_EQ(board.pending_replies(), 0u);
  EXPECT_FALSE(board.write_pipe_open());
  // Detaches mirror, a local of this test, before it is destroyed while boards_ still lives.
  board.set_processor(nullptr);
  EXPECT_EQ(_MPUSBClose(w), 1);
  EXPECT_EQ(_MPUSBClose(r), 1);
}

TEST_F(BoardEmulator, AStaleSocketIsReplacedALiveOneIsNot) {
  {
    emu::Board first(boards_.folder(), "same");
    // The first board's socket is live, so a second board of the same name throws.
    EXPECT_THROW(emu::Board(boards_.folder(), "same"), std::system_error);
  }
  // The first board removed its socket; a leftover file is replaced.
  FILE* f = std::fopen((boards_.folder() + "/same.sock").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_NO_THROW(emu::Board(boards_.folder(), "same"));
  EXPECT_THROW(emu::Board(boards_.folder(), "a/b"), std::invalid_argument);
  // 200 bytes cannot fit a socket path.
  EXPECT_THROW(emu::Board(boards_.folder(), std::string(200, 'n')), std::invalid_argument);
}

}  // namespace

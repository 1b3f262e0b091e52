// The emulated board's transport: one thread polls the listening socket,
// the connections still in their handshake, the write pipe, the read pipe
// and the control channels. Every socket is touched by that thread alone;
// other threads change shared state under the mutex and wake it through an
// eventfd.
#include "board_emulator/board.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "control_requests.h"

namespace emu {

namespace {

// A write larger than this is cut (socket buffers are far smaller anyway).
constexpr size_t kMaxMessage = 1 << 20;

std::system_error os_error(const char* what) { return std::system_error(errno, std::generic_category(), what); }

sockaddr_un socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// True when a board answers at path (a live socket must not be replaced).
bool socket_is_live(const std::string& path) {
  const int s = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const sockaddr_un addr = socket_address(path);
  const bool live = ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  ::close(s);
  return live;
}

void send_now(int fd, const Bytes& message) {
  // Answers on handshakes and control channels are tiny; a full buffer or a
  // gone peer simply loses them, as the host has then given up.
  [[maybe_unused]] const ssize_t n = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void send_text(int fd, const char* two) { send_now(fd, Bytes{uint8_t(two[0]), uint8_t(two[1])}); }

bool peer_gone(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

enum class Recv { Message, Empty, Closed };

// Receives one message without waiting. hung_up: poll saw the peer go.
Recv recv_one(int fd, bool hung_up, Bytes& out) {
  const ssize_t size = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
  if (size < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? Recv::Empty : Recv::Closed;
  out.assign(std::min(static_cast<size_t>(size), kMaxMessage), 0);
  const ssize_t n = ::recv(fd, out.data(), out.size(), MSG_DONTWAIT);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? Recv::Empty : Recv::Closed;
  // Zero bytes from a peer that hung up is the end, not an empty message.
  // The poll that led here may predate the hang-up, so look again.
  if (n == 0 && (hung_up || peer_gone(fd))) return Recv::Closed;
  out.resize(static_cast<size_t>(n));
  return Recv::Message;
}

}  // namespace

class Board::Impl {
 public:
  Impl(const std::string& folder, const std::string& name, CommandProcessor* processor);
  ~Impl();

  void run();

  const std::string name_;
  const std::string path_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<Bytes> writes_;
  std::deque<Bytes> outbox_;
  std::deque<Bytes> interrupts_;
  bool write_open_ = false;
  bool read_open_ = false;
  uint8_t configuration_ = 0;
  bool refuse_next_open_ = false;
  bool drop_replies_ = false;
  bool hold_next_ = false;
  std::optional<Bytes> held_;  // the reply held back
  bool go_away_after_write_ = false;
  uint64_t go_away_asked_ = 0;  // go_away() calls asked, and done by the board thread
  uint64_t go_away_done_ = 0;
  bool stop_ = false;

  std::mutex processor_mu_;
  CommandProcessor* processor_;

  void wake();
  bool on_board_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void accept_all();
  void handshake(int fd);
  void on_write_pipe(bool hung_up);
  void on_read_pipe(bool hung_up);
  void handle_write(Bytes message);
  void flush_outbox();
  void on_control(int fd, bool hung_up);
  void deliver_interrupts();
  void close_read();
  void close_write();

 public:
  // Queues a reply, or holds it back when asked to; mu_ held.
  void queue_reply_locked(Bytes reply);
  // Queues the reply held back, if any; mu_ held.
  void release_held_locked();
  // Closes both pipes and drops the queued replies: the board went away.
  // Board thread (or after it ended), with mu_ held.
  void close_pipes_locked();

 private:

  int listen_fd_ = -1;
  int wake_fd_ = -1;
  int write_fd_ = -1;
  int read_fd_ = -1;
  std::vector<int> pending_;        // connected, waiting for their hello
  std::vector<int> controls_;       // control channels
  std::deque<int> interrupt_wait_;  // control channels waiting for interrupt data
  std::thread thread_;
};

Board::Impl::Impl(const std::string& folder, const std::string& name, CommandProcessor* processor)
    : name_(name), path_(folder + "/" + name + ".sock"), processor_(processor) {
  if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
    throw std::invalid_argument("board name must be a plain file name: " + name);
  if (path_.size() >= sizeof(sockaddr_un{}.sun_path))
    throw std::invalid_argument("socket path too long: " + path_);
  if (socket_is_live(path_)) throw std::system_error(EADDRINUSE, std::generic_category(), path_);
  ::unlink(path_.c_str());  // a socket left by a board that is gone

  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) throw os_error("eventfd");
  listen_fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un addr = socket_address(path_);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    const std::system_error err = os_error(path_.c_str());
    if (listen_fd_ >= 0) ::close(listen_fd_);
    ::close(wake_fd_);
    throw err;
  }
  thread_ = std::thread([this] { run(); });
}

Board::Impl::~Impl() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake();
  thread_.join();
  {
    std::lock_guard<std::mutex> lock(mu_);
    close_pipes_locked();
  }
  for (int fd : pending_) ::close(fd);
  for (int fd : controls_) ::close(fd);
  ::close(listen_fd_);
  ::close(wake_fd_);
  ::unlink(path_.c_str());
}

void Board::Impl::wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof(one));
}

void Board::Impl::run() {
  std::vector<pollfd> fds;
  for (;;) {
    bool want_out;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_) return;
      if (go_away_done_ != go_away_asked_) {
        close_pipes_locked();
        go_away_done_ = go_away_asked_;
        cv_.notify_all();
      }
      want_out = !outbox_.empty();
    }
    deliver_interrupts();
    if (want_out) flush_outbox();

    // Order matters: pipe hang-ups are seen before the hellos that follow them.
    fds.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    fds.push_back({write_fd_, POLLIN | POLLRDHUP, 0});
    fds.push_back({read_fd_, static_cast<short>(POLLIN | POLLRDHUP | (want_out ? POLLOUT : 0)), 0});
    for (int fd : controls_) fds.push_back({fd, POLLIN | POLLRDHUP, 0});
    const size_t first_pending = fds.size();
    for (int fd : pending_) fds.push_back({fd, POLLIN | POLLRDHUP, 0});
    fds.push_back({listen_fd_, POLLIN, 0});

    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("board emulator: poll");
      return;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof(count));
    }
    const auto hup = [](short ev) { return (ev & (POLLHUP | POLLRDHUP | POLLERR)) != 0; };
    if (fds[1].revents != 0) on_write_pipe(hup(fds[1].revents));
    if (fds[2].revents != 0) on_read_pipe(hup(fds[2].revents));
    for (size_t i = 3; i < first_pending; ++i) {
      if (fds[i].revents != 0) on_control(fds[i].fd, hup(fds[i].revents));
    }
    for (size_t i = first_pending; i + 1 < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      pending_.erase(std::find(pending_.begin(), pending_.end(), fds[i].fd));
      handshake(fds[i].fd);
    }
    if (fds.back().revents & POLLIN) accept_all();
  }
}

void Board::Impl::accept_all() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    pending_.push_back(fd);
  }
}

void Board::Impl::handshake(int fd) {
  Bytes hello;
  const bool got = recv_one(fd, false, hello) == Recv::Message && hello.size() == 2 && hello[1] == '0';
  const uint8_t kind = got ? hello[0] : 0;
  if (kind == 'C') {
    send_text(fd, "OK");
    controls_.push_back(fd);
    return;
  }
  if (kind == 'W' || kind == 'R') {
    std::lock_guard<std::mutex> lock(mu_);
    bool& open = kind == 'W' ? write_open_ : read_open_;
    const bool refuse = open || refuse_next_open_;
    refuse_next_open_ = false;
    if (!refuse) {
      open = true;
      (kind == 'W' ? write_fd_ : read_fd_) = fd;
      send_text(fd, "OK");
      return;
    }
  }
  send_text(fd, "NO");
  ::close(fd);
}

void Board::Impl::on_write_pipe(bool hung_up) {
  for (;;) {
    Bytes message;
    const Recv r = recv_one(write_fd_, hung_up, message);
    if (r == Recv::Empty) {
      if (hung_up) close_write();
      return;
    }
    if (r == Recv::Closed) {
      close_write();
      return;
    }
    handle_write(std::move(message));
    if (write_fd_ < 0) return;  // the board went away after this write
  }
}

void Board::Impl::on_read_pipe(bool hung_up) {
  if (hung_up) {
    close_read();
    return;
  }
  // The host has nothing to send here: whatever it sends is dropped.
  Bytes ignored;
  Recv r;
  while ((r = recv_one(read_fd_, false, ignored)) == Recv::Message) {
  }
  if (r == Recv::Closed) close_read();
}

void Board::Impl::handle_write(Bytes message) {
  bool gone;
  uint64_t asked_before;
  {
    std::lock_guard<std::mutex> lock(mu_);
    gone = go_away_after_write_;
    go_away_after_write_ = false;
    asked_before = go_away_asked_;
  }
  std::vector<Bytes> replies;
  if (!gone) {
    std::lock_guard<std::mutex> lock(processor_mu_);
    if (processor_ != nullptr) {
      try {
        replies = processor_->on_write(message.data(), message.size());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "board emulator %s: command side failed: %s\n", name_.c_str(), e.what());
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    release_held_locked();  // a late reply comes before the answers to what followed it
    // The command side may have sent the board away while it ran.
    if (!drop_replies_ && go_away_asked_ == asked_before) {
      for (auto& r : replies) queue_reply_locked(std::move(r));
    }
    writes_.push_back(std::move(message));
    if (gone) close_pipes_locked();
  }
  cv_.notify_all();
}

void Board::Impl::flush_outbox() {
  if (read_fd_ < 0) return;
  std::unique_lock<std::mutex> lock(mu_);
  while (!outbox_.empty()) {
    const Bytes& m = outbox_.front();
    const ssize_t n = ::send(read_fd_, m.data(), m.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // poll for room
      // The host closed its read pipe: the message stays queued.
      ::close(read_fd_);
      read_fd_ = -1;
      read_open_ = false;
      return;
    }
    outbox_.pop_front();
  }
  cv_.notify_all();
}

void Board::Impl::queue_reply_locked(Bytes reply) {
  if (hold_next_) {
    hold_next_ = false;
    held_ = std::move(reply);
    return;
  }
  outbox_.push_back(std::move(reply));
}

void Board::Impl::release_held_locked() {
  if (!held_) return;
  outbox_.push_back(std::move(*held_));
  held_.reset();
}

void Board::Impl::on_control(int fd, bool hung_up) {
  Bytes request;
  const Recv r = recv_one(fd, hung_up, request);
  if (r == Recv::Empty) return;
  if (r == Recv::Closed) {
    controls_.erase(std::find(controls_.begin(), controls_.end(), fd));
    auto w = std::find(interrupt_wait_.begin(), interrupt_wait_.end(), fd);
    if (w != interrupt_wait_.end()) interrupt_wait_.erase(w);
    ::close(fd);
    return;
  }
  if (request.size() < 4) {
    send_now(fd, Bytes{0});
    return;
  }
  const uint32_t code = uint32_t(request[0]) | uint32_t(request[1]) << 8 | uint32_t(request[2]) << 16 |
                        uint32_t(request[3]) << 24;
  if (code == detail::kIoctlInterruptRead) {
    interrupt_wait_.push_back(fd);
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  send_now(fd, detail::answer_control(code, request.data() + 4, request.size() - 4, name_, &configuration_));
}

void Board::Impl::deliver_interrupts() {
  std::lock_guard<std::mutex> lock(mu_);
  while (!interrupt_wait_.empty() && !interrupts_.empty()) {
    Bytes answer{1};
    answer.insert(answer.end(), interrupts_.front().begin(), interrupts_.front().end());
    const int fd = interrupt_wait_.front();
    interrupt_wait_.pop_front();
    // A host that gave up on this read keeps the data for its next one.
    if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) interrupts_.pop_front();
  }
}

void Board::Impl::close_write() {
  ::close(write_fd_);
  write_fd_ = -1;
  std::lock_guard<std::mutex> lock(mu_);
  write_open_ = false;
}

void Board::Impl::close_read() {
  ::close(read_fd_);
  read_fd_ = -1;
  std::lock_guard<std::mutex> lock(mu_);
  read_open_ = false;  // queued replies wait for the next read pipe
}

void Board::Impl::close_pipes_locked() {
  if (write_fd_ >= 0) ::close(write_fd_);
  if (read_fd_ >= 0) ::close(read_fd_);
  write_fd_ = read_fd_ = -1;
  write_open_ = read_open_ = false;
  outbox_.clear();
  held_.reset();
}

Board::Board(const std::string& folder, const std::string& name, CommandProcessor* processor)
    : impl_(std::make_unique<Impl>(folder, name, processor)) {}

Board::~Board() = default;

const std::string& Board::name() const { return impl_->name_; }
const std::string& Board::socket_path() const { return impl_->path_; }

void Board::set_processor(CommandProcessor* processor) {
  std::lock_guard<std::mutex> lock(impl_->processor_mu_);
  impl_->processor_ = processor;
}

void Board::push_reply(Bytes message) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu_);
    if (impl_->drop_replies_) return;
    impl_->queue_reply_locked(std::move(message));
  }
  impl_->wake();
}

void Board::push_interrupt(Bytes data) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu_);
    impl_->interrupts_.push_back(std::move(data));
  }
  impl_->wake();
}

std::vector<Bytes> Board::writes() const {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  return impl_->writes_;
}

size_t Board::write_count() const {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  return impl_->writes_.size();
}

bool Board::wait_for_writes(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu_);
  return impl_->cv_.wait_for(lock, timeout, [&] { return impl_->writes_.size() >= n; });
}

void Board::clear_writes() {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  impl_->writes_.clear();
}

bool Board::write_pipe_open() const {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  return impl_->write_open_;
}

bool Board::read_pipe_open() const {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  return impl_->read_open_;
}

size_t Board::pending_replies() const {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  return impl_->outbox_.size();
}

bool Board::wait_for_replies_sent(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu_);
  return impl_->cv_.wait_for(lock, timeout, [&] { return impl_->outbox_.empty(); });
}

uint8_t Board::configuration() const {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  return impl_->configuration_;
}

void Board::refuse_next_open() {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  impl_->refuse_next_open_ = true;
}

void Board::set_drop_replies(bool drop) {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  impl_->drop_replies_ = drop;
}

void Board::hold_next_reply() {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  impl_->hold_next_ = true;
}

void Board::release_held_reply() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu_);
    impl_->release_held_locked();
  }
  impl_->wake();
}

void Board::go_away() {
  std::unique_lock<std::mutex> lock(impl_->mu_);
  const uint64_t ticket = ++impl_->go_away_asked_;
  if (impl_->on_board_thread()) {  // from the command side: no waiting for ourselves
    impl_->close_pipes_locked();
    impl_->go_away_done_ = ticket;
    return;
  }
  impl_->wake();
  impl_->cv_.wait(lock, [&] { return impl_->go_away_done_ >= ticket; });
}

void Board::go_away_after_next_write() {
  std::lock_guard<std::mutex> lock(impl_->mu_);
  impl_->go_away_after_write_ = true;
}

}  // namespace emu

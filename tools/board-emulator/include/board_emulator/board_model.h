// The emulated board's command side: decodes every write into its packets
// and every packet into its commands (a packet may hold several; the pulse
// stream's 64-byte sub-packets lie back to back in one write), models the
// board's state, answers each query with its reply layout, logs one decoded
// line per command with named fields, and injects reply faults on demand.
//
// Commands are rows of tables (code, name, handler); each command family
// lives in its own model_*.cpp and is listed in model_tables.cpp. A handler
// reads its fields through the FieldReader, which records them for the log
// and refuses to read past the packet, changes the state and returns the
// reply's values (or nothing for a command that only sends):
//
//   std::optional<Bytes> set_output(BoardModel& m, FieldReader& f) {
//     const uint32_t n = f.u8("output"), s = f.u8("state");
//     ...
//     return std::nullopt;
//   }
//   const CommandDef kIoCommands[] = {{49, "SetOutput", set_output}, ...};
//
// Every public member may be called from any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board_emulator/command_processor.h"
#include "board_emulator/console_interpreter.h"
#include "board_emulator/motion_state.h"

namespace emu {

// Bits of the status word that the model drives.
constexpr uint32_t kStsBufEmpty = 1u << 5;
constexpr uint32_t kStsEEWriting = 1u << 14;
constexpr uint32_t kStsEEWriteError = 1u << 15;

// Everything the board holds. Tests read a copy (state()) and change it
// through update().
struct BoardState {
  uint32_t status = kStsBufEmpty;   // the base status word (EEPROM bits added by the model)
  uint32_t ext_status = 0;
  uint32_t buffer_space = 5000;
  int32_t position[5] = {};         // X, Y, Z, A, B
  uint32_t inputs = 0;
  uint32_t outputs = 0;
  int32_t probe = 0;
  uint32_t analog_in[4] = {};       // analog inputs 1 to 4
  uint32_t analog_query = 0;        // the 16-bit value code 47 answers
  std::map<uint32_t, uint32_t> analog_out;
  uint32_t thc_target = 0;
  uint32_t keyboard = 0;
  uint32_t encoder = 0;
  int32_t override_value = 100;
  uint32_t exec_time = 0;
  uint32_t sys_info[32] = {5000, 100000, 4, 1, 1, 0, 200, 32000, 10, 2, 2, 1024, 1024, 24, 16};
  uint32_t user_mem[256] = {};
  std::map<uint32_t, uint8_t> eeprom;      // address -> byte; absent reads 0xFF
  std::map<uint32_t, uint32_t> parameters; // number -> value; absent reads 0
  // Console: bytes the board will send (taken by console reads), bytes it
  // received, and the free space it reports to a send.
  std::vector<uint8_t> console_out;
  std::vector<uint8_t> console_in;
  uint32_t console_space = 300;
  // When on, the bytes sent also go to the interpreter, which answers into
  // console_out (see enable_console_interpreter()).
  bool console_interpreter_on = false;
  ConsoleInterpreter console_interpreter;
  uint8_t user_bits[12] = {};       // the bit area in wire order (three little-endian words)
  std::vector<uint8_t> spi_reply;   // SPI answer bytes; empty: the bytes sent are echoed
  std::vector<uint8_t> pulses;      // every pulse byte received
  std::vector<uint32_t> pulse_periods;
  uint32_t last_error_reset = 0;
  uint32_t config_prompt = 0;
  bool fast_usb = false;
  bool boot_loader = false;
  uint32_t boot_loader_value = 0;
  MotionState motion;               // motion buffer, freeze, homing, probing (motion_state.h)
};

// Reply faults, applied to the next replies (see inject()).
enum class ReplyFault {
  kShort,           // the reply loses its last byte
  kWrongEcho,       // the reply's second byte is not the command code
  kWrongValueEcho,  // a parameter write (65) echoes another value
  kNoReply,         // no reply at all: the host's read times out
};

// Reads one command's fields from a packet body, little-endian, and records
// "name=value" for the log. A read past the packet yields 0 and marks the
// reader bad; the command is then logged as truncated and not acted on.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t u8(const char* name) { return read(name, 1); }
  uint32_t u16(const char* name) { return read(name, 2); }
  uint32_t u24(const char* name) { return read(name, 3); }
  uint32_t u32(const char* name) { return read(name, 4); }
  // A 32-bit field logged as a signed value (positions, distances).
  int32_t i32(const char* name) { return static_cast<int32_t>(read(name, 4, true)); }
  // n raw bytes, logged as hexadecimal.
  std::vector<uint8_t> bytes(const char* name, size_t n);
  bool ok() const { return ok_; }
  size_t used() const { return pos_; }
  const std::string& fields() const { return fields_; }

 private:
  uint32_t read(const char* name, unsigned width, bool is_signed = false);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
  std::string fields_;
};

class BoardModel;

// The values of a reply after the count byte and the echo.
class ReplyValues {
 public:
  ReplyValues& u8(uint32_t v) { return put(v, 1); }
  ReplyValues& u16(uint32_t v) { return put(v, 2); }
  ReplyValues& u32(uint32_t v) { return put(v, 4); }
  ReplyValues& raw(const std::vector<uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  ReplyValues& put(uint32_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes bytes;
};

// A handler runs with the model's state locked (state() in a handler is
// m.s()). It returns the reply values, or nothing when the command only sends.
using CommandHandler = std::optional<ReplyValues> (*)(BoardModel& m, FieldReader& f);

struct CommandDef {
  uint8_t code;
  const char* name;
  CommandHandler handler;
};

// One table of command rows.
struct CommandTable {
  const CommandDef* rows;
  size_t count;
};

// The table of a command family's rows.
template <size_t N>
constexpr CommandTable table_of(const CommandDef (&rows)[N]) {
  return {rows, N};
}

class BoardModel : public CommandProcessor {
 public:
  // A model with every table of model_tables.cpp.
  BoardModel();
  ~BoardModel() override = default;

  std::vector<Bytes> on_write(const uint8_t* data, size_t size) override;

  // Adds (or replaces) the rows of a table.
  void add_table(const CommandTable& table);

  // State, copied out and changed in place (under the model's lock).
  BoardState state() const;
  void update(const std::function<void(BoardState&)>& change);

  // The next `count` replies get the fault (count < 0: every reply until
  // clear_faults()). Faults queue in order of injection.
  void inject(ReplyFault fault, int count = 1);
  void clear_faults();
  // The next reply is replaced by these exact bytes (count byte included).
  void replace_next_reply(Bytes reply);

  // EEPROM and parameter writes: after each, the status word shows
  // EEWriting for the next `busy_reads` status reads that select it
  // (< 0: until set again), then EEWriteError when `fails`.
  void set_write_completion(int busy_reads, bool fails = false);
  // Switches the console interpreter on; it prints its first prompt.
  void enable_console_interpreter();
  // Status reads (code 70 with bit 0) since construction.
  int status_reads() const;

  // One line per decoded command ("SetOutput output=3 state=1"), plus
  // "!" lines for packets that could not be decoded.
  std::vector<std::string> log() const;
  void clear_log();
  // Writes whose bytes did not split into whole packets: a packet started
  // before the previous one ended (or was cut by the end of the write).
  int interleaved() const;

  // For handlers (the model's lock is held while they run).
  BoardState& s() { return state_; }
  // Called by the EEPROM and parameter handlers after a write.
  void start_write_completion();
  // The status word as a status read reports it now (counts the read).
  uint32_t read_status_word();

 private:
  void run_packet(const uint8_t* body, size_t size, std::vector<Bytes>& replies);
  Bytes finish_reply(uint8_t code, ReplyValues values);

  mutable std::mutex mu_;
  BoardState state_;
  std::map<uint8_t, CommandDef> commands_;
  std::vector<std::string> log_;
  std::vector<ReplyFault> faults_;
  std::optional<ReplyFault> sticky_fault_;
  std::optional<Bytes> next_reply_;
  int busy_reads_setting_ = 0;
  bool fails_setting_ = false;
  int busy_left_ = 0;
  bool write_failed_ = false;
  int status_reads_ = 0;
  int interleaved_ = 0;
};

// The tables of the command families (model_tables.cpp lists them).
std::vector<CommandTable> all_command_tables();
CommandTable status_command_table();    // connection, status, system information
CommandTable io_command_table();        // outputs, inputs, analog, user memory, EEPROM, parameters
CommandTable console_command_table();   // console, user bits, SPI, pulses, boot loader
CommandTable motion_command_table();    // buffered moves, ramps, arc and other buffered commands
CommandTable immediate_command_table(); // positions, homing, THC, freeze, immediate moves, probe, stops

}  // namespace emu

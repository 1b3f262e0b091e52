// A fake board for window tests, put in place of the windows' board table
// for its scope: parameters, EEPROM bytes, output bits, status values by
// mask bit, hooks for the BASIC console and Modbus calls, a log of every
// call and failure injection per function. Every call is safe from any
// thread (the windows call it on the UI thread while a test reads it).
//
//   FakeBoardApi board;
//   board.set_parameter(85, 0);
//   board.fail("ReadParameter", 0, 1);   // the next ReadParameter returns 0
//   ... drive a window ...
//   EXPECT_EQ(board.count("WriteParameter"), 1);
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "forms/board_api.h"

namespace crvn::testing {

class FakeBoardApi {
  // Runs f under the fake's lock (first, so the members below can use it).
  template <class F>
  auto locked(F&& f) const {
    std::lock_guard<std::mutex> lock(mu_);
    return f();
  }

 public:
  static constexpr int kEepromSize = 8192;

  struct Call {
    std::string name;
    std::vector<int64_t> args;
  };

  FakeBoardApi() : eeprom_(kEepromSize, 0) {
    current() = this;
    forms::SetBoardApiForTesting(&table());
  }
  ~FakeBoardApi() {
    forms::SetBoardApiForTesting(nullptr);
    current() = nullptr;
  }
  FakeBoardApi(const FakeBoardApi&) = delete;
  FakeBoardApi& operator=(const FakeBoardApi&) = delete;

  // ---- board state ----
  void set_parameter(int32_t number, int32_t value) { locked([&] { parameters_[number] = value; }); }
  int32_t parameter(int32_t number) const {
    return locked([&] { auto it = parameters_.find(number); return it == parameters_.end() ? 0 : it->second; });
  }
  bool has_parameter(int32_t number) const { return locked([&] { return parameters_.count(number) != 0; }); }
  void set_eeprom(int32_t address, const std::vector<uint8_t>& bytes) {
    locked([&] {
      for (size_t i = 0; i < bytes.size() && address + i < eeprom_.size(); ++i) eeprom_[address + i] = bytes[i];
    });
  }
  std::vector<uint8_t> eeprom(int32_t address, int32_t count) const {
    return locked([&] {
      std::vector<uint8_t> out;
      for (int32_t i = 0; i < count && address + i < int32_t(eeprom_.size()); ++i) out.push_back(eeprom_[address + i]);
      return out;
    });
  }
  void set_outputs(uint32_t bits) { locked([&] { outputs_ = bits; }); }
  uint32_t outputs() const { return locked([&] { return outputs_; }); }
  // The value GetBoardStatus returns for mask bit `bit` (0 .. 31).
  void set_status(int bit, int32_t value) { locked([&] { status_[bit] = value; }); }
  void set_dll_version(int32_t v) { locked([&] { version_ = v; }); }
  int32_t thc_target() const { return locked([&] { return thc_target_; }); }
  // Hooks for the console and the Modbus area; without one the call
  // succeeds and leaves the buffer as it is.
  void on_basic_control(std::function<int32_t(int32_t kind, uint8_t* buffer)> f) {
    locked([&] { basic_ = std::move(f); });
  }
  void on_mb_control(std::function<int32_t(int32_t kind, uint8_t* area)> f) { locked([&] { mb_ = std::move(f); }); }

  // ---- failures ----
  // The next `times` calls of function name return result and do nothing
  // (times < 0: every call from now on).
  void fail(const std::string& name, int32_t result, int times = 1) {
    locked([&] { failures_[name] = Failure{result, times}; });
  }
  void clear_failures() { locked([&] { failures_.clear(); }); }

  // ---- log ----
  std::vector<Call> calls() const { return locked([&] { return calls_; }); }
  int count(const std::string& name) const {
    return locked([&] {
      int n = 0;
      for (const Call& c : calls_) n += c.name == name;
      return n;
    });
  }
  void clear_calls() { locked([&] { calls_.clear(); }); }

 private:
  struct Failure {
    int32_t result;
    int times;
  };

  static FakeBoardApi*& current() {
    static FakeBoardApi* c = nullptr;
    return c;
  }

  // Logs the call; true (and *result set) when an injected failure answers.
  bool enter(const char* name, std::vector<int64_t> args, int32_t* result) {
    calls_.push_back(Call{name, std::move(args)});
    auto it = failures_.find(name);
    if (it == failures_.end() || it->second.times == 0) return false;
    *result = it->second.result;
    if (it->second.times > 0) --it->second.times;
    return true;
  }

  template <class F>
  static int32_t with(const char* name, std::vector<int64_t> args, F&& body) {
    FakeBoardApi* b = current();
    if (b == nullptr) return 0;
    std::unique_lock<std::mutex> lock(b->mu_);
    int32_t result = 0;
    if (b->enter(name, std::move(args), &result)) return result;
    return body(*b, lock);
  }

  using Lock = std::unique_lock<std::mutex>;

  static const forms::BoardApi& table() {
    static const forms::BoardApi t = {
        [](int32_t mask, int32_t* values) {
          return with("GetBoardStatus", {mask}, [&](FakeBoardApi& b, Lock&) {
            int n = 0;
            for (int bit = 0; bit < 32; ++bit) {
              if ((uint32_t(mask) >> bit & 1u) == 0) continue;
              if (++n > 15) return 0;
              if (values != nullptr) *values++ = b.status_[bit];
            }
            return 1;
          });
        },
        [](int32_t* bits) {
          return with("GetOutputAll", {}, [&](FakeBoardApi& b, Lock&) {
            if (bits != nullptr) *bits = int32_t(b.outputs_);
            return 1;
          });
        },
        [](int32_t output, int32_t state) {
          return with("SetOutput", {output, state}, [&](FakeBoardApi& b, Lock&) {
            const uint32_t bit = 1u << ((uint32_t(output) - 1u) & 31u);
            b.outputs_ = state != 0 ? (b.outputs_ | bit) : (b.outputs_ & ~bit);
            return 1;
          });
        },
        [](int32_t address, int32_t count, uint8_t* bytes) {
          return with("ReadEEPROM", {address, count}, [&](FakeBoardApi& b, Lock&) {
            if (count < 0 || count > 62 || address < 0 || address + count > kEepromSize) return 0;
            if (bytes != nullptr) std::memcpy(bytes, b.eeprom_.data() + address, size_t(count));
            return 1;
          });
        },
        [](int32_t address, int32_t count, const uint8_t* bytes, int32_t wait, int32_t timeout_ms) {
          return with("WriteEEPROM", {address, count, wait, timeout_ms}, [&](FakeBoardApi& b, Lock&) {
            if (count < 0 || count > 60 || address < 0 || address + count > kEepromSize || bytes == nullptr) return 0;
            std::memcpy(b.eeprom_.data() + address, bytes, size_t(count));
            return 1;
          });
        },
        [](int32_t number, int32_t* value) {
          return with("ReadParameter", {number}, [&](FakeBoardApi& b, Lock&) {
            if (value != nullptr) *value = b.parameters_[number];
            return 1;
          });
        },
        [](int32_t number, int32_t value, int32_t wait, int32_t timeout_ms) {
          return with("WriteParameter", {number, value, wait, timeout_ms}, [&](FakeBoardApi& b, Lock&) {
            b.parameters_[number] = value;
            return 1;
          });
        },
        [] { return with("GetDLLVersion", {}, [&](FakeBoardApi& b, Lock&) { return b.version_; }); },
        [](int32_t target) {
          return with("SetTHCTarget", {target}, [&](FakeBoardApi& b, Lock&) {
            b.thc_target_ = target;
            return 1;
          });
        },
        [] { return with("SlowStopAllAndClear", {}, [&](FakeBoardApi&, Lock&) { return 1; }); },
        [](int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z, int32_t a, int32_t bb, int32_t* buffer_use) {
          return with("MoveProfileAbsBuf", {mask, speed, x, y, z, a, bb}, [&](FakeBoardApi&, Lock&) {
            if (buffer_use != nullptr) *buffer_use = 10;
            return 1;
          });
        },
        [](int32_t kind, uint8_t* buffer) {
          return with("BasicControl", {kind}, [&](FakeBoardApi& b, Lock& lock) {
            auto hook = b.basic_;
            lock.unlock();  // the hook may call the fake again
            return hook ? hook(kind, buffer) : 1;
          });
        },
        [](int32_t kind, uint8_t* area) {
          return with("MBControl", {kind}, [&](FakeBoardApi& b, Lock& lock) {
            auto hook = b.mb_;
            lock.unlock();
            return hook ? hook(kind, area) : 1;
          });
        },
    };
    return t;
  }

  mutable std::mutex mu_;
  std::map<int32_t, int32_t> parameters_;
  std::vector<uint8_t> eeprom_;
  uint32_t outputs_ = 0;
  std::map<int, int32_t> status_;
  int32_t version_ = 0;
  int32_t thc_target_ = 0;
  std::function<int32_t(int32_t, uint8_t*)> basic_, mb_;
  std::map<std::string, Failure> failures_;
  std::vector<Call> calls_;
};

}  // namespace crvn::testing

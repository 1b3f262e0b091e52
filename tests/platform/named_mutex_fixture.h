// Fixture for the named-mutex suites: lock files go to a private temporary
// XDG_RUNTIME_DIR, and each test gets a mutex name of its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "temp_dir.h"

namespace crvn::testing {

class NamedMutexFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_old_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // A name unique to this test and process.
  std::string unique_name() const {
    return std::string("Test") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(getpid());
  }

  TempDir dir_;

 private:
  bool had_old_ = false;
  std::string old_;
};

}  // namespace crvn::testing

// A throw-away home for download-program tests: a temporary folder that HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME and both settings roots point into while the
// object lives, so no test reads or writes the real home or /etc. The
// previous environment is restored and the folder removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "scoped_environment.h"

namespace dltest {

class TestHome {
 public:
  TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dl-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    home_ = root_ + "/home";
    std::filesystem::create_directories(home_);
    set("HOME", home_);
    set("XDG_CONFIG_HOME", home_ + "/.config");
    set("XDG_DATA_HOME", home_ + "/.local/share");
    set("DOWNLOADER_USER_SETTINGS", root_ + "/user/settings.reg");
    set("DOWNLOADER_MACHINE_SETTINGS", root_ + "/machine/settings.reg");
  }
  ~TestHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  // Sets (or, with nullopt, unsets) a variable; restored at destruction.
  void set(const std::string& name, std::optional<std::string> value) { env_.set(name, value); }

  // Unsets every proxy variable, so no proxy of the machine's environment
  // is used; restored at destruction.
  void unset_proxies() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
      set(name, std::nullopt);
  }

  const std::string& root() const { return root_; }
  const std::string& home() const { return home_; }
  std::string data_home() const { return home_ + "/.local/share"; }
  std::string config_home() const { return home_ + "/.config"; }
  std::string user_settings() const { return root_ + "/user/settings.reg"; }
  std::string machine_settings() const { return root_ + "/machine/settings.reg"; }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  std::string root_;
  std::string home_;
  testenv::ScopedEnvironment env_;
};

}  // namespace dltest

// The desktop helpers: Exec quoting of the autostart entry, file URIs,
// programs started with an argument vector, and the signature check that
// fails closed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/autostart_entry.h"
#include "platform/desktop_open.h"
#include "platform/process_spawn.h"
#include "platform/signature_check.h"
#include "downloader_test_home.h"
#include "temp_dir.h"

namespace {

TEST(AutostartEntry, ExecArgumentsAreQuotedForTheDesktopEntryFormat) {
  struct Row {
    const char* argument;
    const char* quoted;
  } rows[] = {
      {"/usr/bin/Downloader", "\"/usr/bin/Downloader\""},
      {"/a b/c", "\"/a b/c\""},
      {"/x/$HOME", "\"/x/\\\\$HOME\""},
      {"/x/`id`", "\"/x/\\\\`id\\\\`\""},
      {"/x/\"q\"", "\"/x/\\\\\"q\\\\\"\""},
      {"/x\\y", "\"/x\\\\\\\\y\""},
      {"/x/100%", "\"/x/100%%\""},
      {"/x/'; rm -rf ~", "\"/x/'; rm -rf ~\""},
      {"/x/line\nbreak", ""},
      {"/x/tab\there", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(dl::platform::desktop_exec_argument(row.argument), row.quoted) << row.argument;
}

TEST(AutostartEntry, RefusesAPathThatCannotBeQuoted) {
  dltest::TestHome home;
  EXPECT_FALSE(dl::platform::write_autostart_entry("Downloader", "/bad\npath", {}));
  EXPECT_FALSE(dl::platform::autostart_entry_exists("Downloader"));
  EXPECT_TRUE(dl::platform::write_autostart_entry("../Down/loader", "/ok", {}));
  EXPECT_EQ(dl::platform::autostart_entry_path("../Down/loader"), home.config_home() + "/autostart/_.._Down_loader.desktop");
  EXPECT_TRUE(dl::platform::autostart_entry_exists("../Down/loader"));
}

// The entry is written whole through a temporary file of its own: a FIFO
// where a fixed temporary name would go never blocks it, and an entry
// that is a link (a dotfile kept elsewhere) stays a link to the new entry.
TEST(AutostartEntry, NothingBesideTheEntryBlocksOrRedirectsItsWrite) {
  dltest::TestHome home;
  const std::string path = dl::platform::autostart_entry_path("Downloader");
  std::filesystem::create_directories(home.config_home() + "/autostart");
  ASSERT_EQ(::mkfifo((path + ".tmp").c_str(), 0600), 0);
  const std::string kept = home.root() + "/kept.desktop";
  dltest::TestHome::write_file(kept, "old");
  std::filesystem::create_symlink(kept, path);
  ASSERT_TRUE(dl::platform::write_autostart_entry("Downloader", "/opt/Downloader", {"--from-autostart"}));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_NE(dltest::TestHome::read_file(kept).find("Exec=\"/opt/Downloader\" \"--from-autostart\""),
            std::string::npos)
      << dltest::TestHome::read_file(kept);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home.config_home() + "/autostart"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Downloader.desktop", "Downloader.desktop.tmp"}));
}

// Reads an Exec line as the Desktop Entry format says: the string value's
// escapes, then words split at blanks with double quotes (inside them '\'
// escapes '"', '`', '$' and '\'), then "%%" as '%'. False for anything
// else, including field codes the entry does not use.
bool ParseExecLine(const std::string& value, std::vector<std::string>* words) {
  std::string line;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      line += value[i];
      continue;
    }
    if (++i == value.size()) return false;
    const char c = value[i];
    line += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == '\\' ? '\\' : '\0';
    if (line.back() == '\0') return false;
  }
  words->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\') {
          if (i + 1 == line.size() || std::string("\"`$\\").find(line[i + 1]) == std::string::npos) return false;
          ++i;
        }
        word += line[i];
      }
      if (i++ == line.size()) return false;  // no closing quote
    } else {
      for (; i < line.size() && line[i] != ' '; ++i) {
        if (std::string("\"'\\><~|&;$*?#()`").find(line[i]) != std::string::npos) return false;
        word += line[i];
      }
    }
    std::string expanded;
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (word[k] == '%' && (k + 1 == word.size() || word[++k] != '%')) return false;
      expanded += word[k];
    }
    words->push_back(expanded);
  }
  return !words->empty();
}

std::string ExecValueOf(const std::string& entry) {
  const std::size_t at = entry.find("\nExec=");
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + 6;
  return entry.substr(start, entry.find('\n', start) - start);
}

// Programs at paths of every shape: the entry the program writes starts
// them, with their argument, under GLib's launcher (gio launch) and under
// a reading of the format itself.
TEST(AutostartEntry, LaunchesAProgramAtAnyPath) {
  const char* const folders[] = {
      "plain", "with space", "quote \"double\" and 'single'", "dollar $HOME ${X}", "back\\slash\\n",
      "back`tick`", "100% sure %% %u %f", "non-ASCII \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
      "all \"'$`\\% \xC3\xA9 ;|&<>*?#~()",
  };
  const bool have_gio = dl::platform::run_and_wait({"sh", "-c", "command -v gio >/dev/null"}, 5000) == 0;
  dltest::TestHome home;
  crvn::testing::TempDir dir;
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const std::string program = dir.path() + "/" + folder + "/Downloader";
    std::filesystem::create_directories(dir.path() + "/" + folder);
    const std::string out = dir.file("out");
    dltest::TestHome::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + out + "\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(dl::platform::write_autostart_entry("Downloader", program, {"--from-autostart"}));
    const std::string entry_path = dl::platform::autostart_entry_path("Downloader");
    const std::string entry = dltest::TestHome::read_file(entry_path);
    const std::string expected = program + "\n--from-autostart\n";

    std::vector<std::string> words;
    ASSERT_TRUE(ParseExecLine(ExecValueOf(entry), &words)) << entry;
    std::filesystem::remove(out);
    EXPECT_EQ(dl::platform::run_and_wait(words, 10000), 0);
    EXPECT_EQ(dltest::TestHome::read_file(out), expected) << entry;

    if (!have_gio) continue;
    std::filesystem::remove(out);
    EXPECT_EQ(dl::platform::run_and_wait({"gio", "launch", entry_path}, 10000), 0) << entry;
    // gio starts the program and returns: wait for what it writes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dltest::TestHome::read_file(out) != expected && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dltest::TestHome::read_file(out), expected) << entry;
  }
  // Bytes that are no UTF-8 cannot go into the entry at all.
  EXPECT_FALSE(dl::platform::write_autostart_entry("Other", "/x/\xE9t\xE9/Downloader", {}));
}

TEST(DesktopOpen, FileUrisAndFolders) {
  EXPECT_EQ(dl::platform::file_uri("/home/u/My File #1.exe"), "file:///home/u/My%20File%20%231.exe");
  EXPECT_EQ(dl::platform::file_uri("/t/\xC3\xA9t\xC3\xA9"), "file:///t/%C3%A9t%C3%A9");
  EXPECT_EQ(dl::platform::file_uri("/-rf"), "file:///-rf");
  EXPECT_EQ(dl::platform::parent_folder("/home/u/file"), "/home/u");
  EXPECT_EQ(dl::platform::parent_folder("/file"), "/");
  EXPECT_EQ(dl::platform::parent_folder("file"), ".");
}

TEST(ProcessSpawn, ExitStatusTimeoutAndMissingProgram) {
  EXPECT_EQ(dl::platform::run_and_wait({"sh", "-c", "exit 3"}, 5000), 3);
  EXPECT_EQ(dl::platform::run_and_wait({"true"}, 5000), 0);
  // Arguments reach the program as they are: no shell sees them.
  crvn::testing::TempDir dir;
  const std::string marker = dir.file("marker");
  EXPECT_EQ(dl::platform::run_and_wait({"touch", marker + "; false"}, 5000), 0);
  EXPECT_TRUE(std::ifstream(marker + "; false").good());
  EXPECT_EQ(dl::platform::run_and_wait({"no-such-program-kv"}, 5000), -1);
  EXPECT_EQ(dl::platform::run_and_wait({}, 5000), -1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dl::platform::run_and_wait({"sleep", "10"}, 100), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(dl::platform::spawn_detached({"no-such-program-kv"}));
}

TEST(SignatureCheck, FailsClosed) {
  crvn::testing::TempDir dir;
  const std::string file = dir.file("setup.exe");
  std::ofstream(file) << "MZ not really a signed program";
  // An unsigned file is refused by the real tool (when it is installed the
  // check runs; when it is not, the missing tool refuses as well).
  EXPECT_FALSE(dl::platform::verify_code_signature(file));
  EXPECT_FALSE(dl::platform::verify_code_signature(dir.file("missing.exe")));
  EXPECT_FALSE(dl::platform::verify_code_signature(""));
  dl::platform::SignatureCheckOptions missing;
  missing.program = "no-such-osslsigncode";
  EXPECT_FALSE(dl::platform::verify_code_signature(file, missing));
  // The result is the tool's: a tool that accepts gives true.
  dl::platform::SignatureCheckOptions accepting;
  accepting.program = "true";
  EXPECT_TRUE(dl::platform::verify_code_signature(file, accepting));
}

}  // namespace

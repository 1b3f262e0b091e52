// The desktop helpers: Exec quoting of the autostart entry, file URIs,
// programs started with an argument vector, and the signature check that
// fails closed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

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

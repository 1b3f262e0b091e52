// Exact bytes of the file writer and the log writer: headers, separators,
// time stamps, error prefix, summary; the library-log functions and tag
// lines; the library-log switch in the machine root.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "downloader_test_home.h"
#include "wshttp/library_log_switch.h"
#include "wshttp/ws_log.h"
#include "wshttp/ws_registry.h"

namespace {

// Forty-eight dashes plus the newline make 49 bytes, which the first writer test asserts.
const std::string kSep = std::string(48, '-') + "\n";
// This pattern matches a bracketed stamp of three slash-separated two-digit fields, a space, three
// colon-separated two-digit fields, then "]: ".
const char kStamp[] = R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\]: )";

std::string Read(const std::string& path) { return dltest::TestHome::read_file(path); }

// Replaces every time stamp by "[T]: " so whole files compare exactly.
std::string Unstamped(const std::string& text) {
  // Every stamp anywhere in the text is replaced, not just the first one.
  return std::regex_replace(text, std::regex(kStamp), "[T]: ");
}

class LogTest : public ::testing::Test {
 protected:
  // Clearing the global log after each test keeps a pointer to this test's destroyed WsLog from
  // reaching later tests.
  void TearDown() override { SetLibraryLog(nullptr); }
  std::string Path(const char* name) const { return home_.root() + "/" + name; }
  dltest::TestHome home_;
};

// Construction leaves the old content in place and Open empties the file. After that, "a", "" and
// "b" plus a newline give "ab\n", then the 49-byte separator; the write after Close adds nothing.
TEST_F(LogTest, FileWriterWritesExactBytesAndRecreatesTheFile) {
  dltest::TestHome::write_file(Path("f.txt"), "old content that must go\n");
  FileWriter writer(Path("f.txt"));
  EXPECT_EQ(Read(Path("f.txt")), "old content that must go\n");  // construction opens nothing
  ASSERT_TRUE(writer.Open());
  EXPECT_EQ(Read(Path("f.txt")), "");
  writer.Write("a");
  writer.Write("");
  writer.WriteLine("b");
  writer.WriteSeparator();
  writer.Close();
  writer.WriteLine("after close");
  EXPECT_EQ(Read(Path("f.txt")), "ab\n" + kSep);
  EXPECT_EQ(kSep.size(), 49u);
}

// Open fails for an empty path, a missing folder, a FIFO and a folder. Lines written after a
// failed Open are dropped quietly, and no folder is created.
TEST_F(LogTest, FileWriterWithoutAFileDoesNothing) {
  FileWriter empty("");
  EXPECT_FALSE(empty.Open());
  empty.WriteLine("x");
  FileWriter missingFolder(Path("no/such/folder/f.txt"));
  EXPECT_FALSE(missingFolder.Open());
  missingFolder.WriteLine("x");
  EXPECT_FALSE(std::filesystem::exists(Path("no")));
  // Only regular files are logs: a FIFO neither blocks nor takes lines.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  FileWriter fifo(Path("fifo"));
  // Open has to return at once here; if it waited for a reader of the FIFO, the test would hang.
  EXPECT_FALSE(fifo.Open());
  FileWriter folder(home_.root());
  EXPECT_FALSE(folder.Open());
}

// The second Open is refused rather than emptying the file, so the first writer's lines survive in
// order.
TEST_F(LogTest, ASecondWriterOnAnOpenFileWritesNothingAndEmptiesNothing) {
  FileWriter first(Path("shared.log"));
  ASSERT_TRUE(first.Open());
  first.WriteLine("first");
  FileWriter second(Path("shared.log"));
  EXPECT_FALSE(second.Open());
  second.WriteLine("second");
  first.WriteLine("still first");
  first.Close();
  EXPECT_EQ(Read(Path("shared.log")), "first\nstill first\n");
  EXPECT_TRUE(second.Open());  // free again once the first has closed
}

// Without stamps, Start writes the title and then a separator. An error line gets "**ERROR: " in
// front, and a section is a separator, the text, then another separator.
TEST_F(LogTest, PlainLogLinesAndSections) {
  WsLog log(Path("plain.log"));
  log.Start("Title");
  log.Write("line");
  log.LogError("bad thing");
  log.WriteSection("section");
  log.Close();  // no summary: the flag is off
  EXPECT_EQ(Read(Path("plain.log")),
            "Title\n" + kSep + "line\n**ERROR: bad thing\n" + kSep + "section\n" + kSep);
}

// With stamps on, the title and the separators stay bare while every other line is stamped. Close
// then adds a separator, a stamped summary line and a final separator.
TEST_F(LogTest, TimeStampedLogWithSummary) {
  WsLog log(Path("stamped.log"));
  log.SetTimestamps(true);
  log.SetSummaryOnClose(true);
  log.Start("WsHttp Library");  // the title is never time-stamped
  log.Write("<X::Y>");
  log.LogError("oops");
  log.Close();
  const std::string text = Read(Path("stamped.log"));
  EXPECT_EQ(Unstamped(text), "WsHttp Library\n" + kSep + "[T]: <X::Y>\n[T]: **ERROR: oops\n" + kSep +
                                 "[T]: ***SUMMARY***\n" + kSep);
  // This shows that a real stamp was written, not the literal "[T]: " text that the comparison
  // above would also accept.
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\n") + kStamp + "<X::Y>\n")));
  // Lines end in a line feed only.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(std::regex_match(GetLogTimestamp(), std::regex(kStamp)));
}

// LibraryLog writes only while a log is set and enabled, so none of the three "dropped" lines may
// appear. A disabled log still writes its title and separator on Start.
TEST_F(LogTest, LibraryLogFunctionsNeedAnEnabledLog) {
  WsLog log(Path("lib.log"));
  log.Start("L");
  EXPECT_FALSE(IsLibraryLogging());
  LibraryLog("dropped: no log");
  SetLibraryLog(&log);
  // SetLibraryLog stores the pointer even while the log is disabled.
  EXPECT_EQ(g_libraryLog, &log);
  EXPECT_FALSE(IsLibraryLogging());
  LibraryLog("dropped: not enabled");
  log.SetEnabled(true);
  EXPECT_TRUE(IsLibraryLogging());
  LibraryLog("\tPort: 80");
  LibraryLogError("Failed to crack the URL: 0x2EE4");
  SetLibraryLog(nullptr);
  LibraryLog("dropped: log gone");
  log.Close();
  EXPECT_EQ(Read(Path("lib.log")), "L\n" + kSep + "\tPort: 80\n**ERROR: Failed to crack the URL: 0x2EE4\n");
}

// The tag scope writes its opening tag on construction. The expected output has no closing tag for
// this scope, so leaving by an exception writes none.
void Throws() {
  WsLogTagScope tag("WsHttpSession::Submit");
  LibraryLog("\t[Submit]: Opening the session...");
  throw std::runtime_error("fails");
}

// SkipClosingTag stops the destructor from writing the closing line; the normal return path writes
// it.
int EarlyReturn(bool skip) {
  WsLogTagScope tag("WsHttpSession::CheckStatusCode");
  if (skip) {
    tag.SkipClosingTag();
    return 1;
  }
  return 0;
}

// The outer scope closes normally. The scope left by the throw and the one that skips its tag each
// write only an opening line, the plain return writes both, and the explicit open and close calls
// write the same forms.
TEST_F(LogTest, TagLinesBracketNormalReturnsOnly) {
  WsLog log(Path("tags.log"));
  log.SetEnabled(true);
  log.Start("L");
  SetLibraryLog(&log);
  {
    WsLogTagScope outer("WsHttpManager::Submit");
    EXPECT_THROW(Throws(), std::runtime_error);
    EarlyReturn(true);
    EarlyReturn(false);
  }
  LibraryLogOpenTag("WsHttpSession::WsHttpSession");
  LibraryLogCloseTag("WsHttpSession::WsHttpSession");
  SetLibraryLog(nullptr);
  log.Close();
  EXPECT_EQ(Read(Path("tags.log")),
            "L\n" + kSep +
                "<WsHttpManager::Submit>\n"
                "<WsHttpSession::Submit>\n"
                "\t[Submit]: Opening the session...\n"
                "<WsHttpSession::CheckStatusCode>\n"
                "<WsHttpSession::CheckStatusCode>\n"
                "</WsHttpSession::CheckStatusCode>\n"
                "</WsHttpManager::Submit>\n"
                "<WsHttpSession::WsHttpSession>\n"
                "</WsHttpSession::WsHttpSession>\n");
}

// The switch is a string value in the machine root that names the log file.
// StartLibraryLogFromSwitch builds a stamped, summarised log titled "WsHttp Library" and installs
// it globally, and EndLibraryLog closes it and clears the global.
TEST_F(LogTest, SwitchValueInTheMachineRootStartsTheLibraryLog) {
  const std::string path = Path("library.log");
  ASSERT_TRUE(RegSetString(GetLibraryLogSwitchKey(), "kvwshttplogging", path, kWsRegLocalMachine));
  EXPECT_EQ(GetLibraryLogSwitchKey(), "SOFTWARE\\Vantorel\\InternalTesting");
  std::unique_ptr<WsLog> log = StartLibraryLogFromSwitch();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(g_libraryLog, log.get());
  EXPECT_TRUE(IsLibraryLogging());
  LibraryLog("<WsHttpManager::WsHttpManager>");
  LibraryLog("</WsHttpManager::WsHttpManager>");
  EndLibraryLog(std::move(log));
  EXPECT_EQ(g_libraryLog, nullptr);
  const std::string text = Read(path);
  EXPECT_EQ(Unstamped(text), "WsHttp Library\n" + kSep +
                                 "[T]: <WsHttpManager::WsHttpManager>\n"
                                 "[T]: </WsHttpManager::WsHttpManager>\n" +
                                 kSep + "[T]: ***SUMMARY***\n" + kSep);
  // Anchored at the start of the file, so the title, the 48-dash line and then a stamp must come
  // first.
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("^WsHttp Library\n-{48}\n") + kStamp)));
}

// No log is started when the key is missing, when the value is missing, or when the value sits
// only in the per-user root. The per-user path is never created as a file.
TEST_F(LogTest, NoSwitchValueNoLibraryLog) {
  EXPECT_EQ(StartLibraryLogFromSwitch(), nullptr);  // no key
  ASSERT_TRUE(RegSetString(GetLibraryLogSwitchKey(), "other", "x", kWsRegLocalMachine));
  EXPECT_EQ(StartLibraryLogFromSwitch(), nullptr);  // key without the value
  // The value in the per-user root does not count.
  ASSERT_TRUE(RegSetString(GetLibraryLogSwitchKey(), "kvwshttplogging", Path("u.log"), kWsRegCurrentUser));
  EXPECT_EQ(StartLibraryLogFromSwitch(), nullptr);
  EXPECT_EQ(g_libraryLog, nullptr);
  EXPECT_FALSE(IsLibraryLogging());
  EXPECT_FALSE(std::filesystem::exists(Path("u.log")));
  // EndLibraryLog accepts a null log.
  EndLibraryLog(nullptr);
}

}  // namespace

// Parameter files against a fake board: the exported file byte for byte
// (other content kept, a new file in key order), the keys of failed reads
// left out, the import writing only what differs, and the failures that
// are reported instead of passing for success.
#include "forms/param_card/param_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "fake_board_api.h"
#include "forms/support/cp1252.h"
#include "forms/support/profile_ini.h"
#include "temp_dir.h"

namespace crvn::forms {
namespace {

// Records what a parameter file operation does with its progress bar. ever_shown_ tells a bar that
// was shown and then hidden apart from one that was never shown.
class RecordingProgress : public ParamFileProgress {
 public:
  void Reset(int maximum) override {
    maximum_ = maximum;
    position_ = 0;
  }
  void SetVisible(bool visible) override {
    visible_ = visible;
    if (visible) ever_shown_ = true;
  }
  void Step() override { ++position_; }
  // maximum_ stays -1 until Reset is called.
  int maximum_ = -1, position_ = 0;
  bool visible_ = false, ever_shown_ = false;
};

// Reads the file in binary so that the \r\n line ends compare byte for byte. A missing file reads
// as an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the file is complete before the call
// under test opens it.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class ParamFile : public ::testing::Test {
 protected:
  ParamFile() {
    // Parameter d holds d * 10, except parameter 5, which holds -3 so that a negative value gets
    // exported.
    for (int d = 0; d < kParamFileCount; ++d) board_.set_parameter(d, d * 10);
    board_.set_parameter(5, -3);
  }
  // The section as an export of the board's values writes it, from first.
  std::string Keys(int first) const {
    // For example, Keys(1) starts with "PRM_1=10\r\n". Each line ends in \r\n, as the export
    // writes it.
    std::string out;
    for (int d = first; d < kParamFileCount; ++d) {
      out += "PRM_" + std::to_string(d) + "=" + std::to_string(board_.parameter(d)) + "\r\n";
    }
    return out;
  }
  testing::TempDir dir_;
  testing::FakeBoardApi board_;
  RecordingProgress progress_;
  std::string path_ = dir_.path() + "/machine.prm";
};

TEST_F(ParamFile, ANewFileListsTheFourHundredKeysInOrder) {
  const ParamFileResult r = ExportParameters(path_, progress_);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.message, "");
  // A new file gets the section header and then one key per parameter, PRM_0 to PRM_399.
  EXPECT_EQ(Slurp(path_), "[Parametres CRVN2]\r\n" + Keys(0));
  EXPECT_EQ(board_.count("ReadParameter"), 400);
  // The bar counts one step per parameter, is shown during the run, and is hidden at the end.
  EXPECT_EQ(progress_.maximum_, 400);
  EXPECT_EQ(progress_.position_, 400);
  EXPECT_TRUE(progress_.ever_shown_);
  EXPECT_FALSE(progress_.visible_);
}

TEST_F(ParamFile, AnExportReplacesItsKeysAndKeepsEveryOtherContent) {
  // The section name is lowercase here, yet it still matches. The keys around the section must
  // survive the export.
  Put(path_, "; machine 3\r\n[Outils]\r\nFraise=6\r\n[parametres crvn2]\r\nPRM_1=999\r\nNote=garder\r\n[Fin]\r\nX=1\r\n");
  ASSERT_TRUE(ExportParameters(path_, progress_).ran);
  std::string keys = Keys(0);
  const std::string first = "PRM_0=0\r\n";
  const std::string second = "PRM_1=10\r\n";
  // Drops PRM_0 and PRM_1 from the full list, leaving PRM_2 onward.
  keys.erase(0, first.size() + second.size());
  // PRM_1 is replaced in place and Note stays. PRM_0 and the other missing keys are appended at
  // the end of the section, before [Fin].
  EXPECT_EQ(Slurp(path_), "; machine 3\r\n[Outils]\r\nFraise=6\r\n[parametres crvn2]\r\n" + second + "Note=garder\r\n" +
                              first + keys + "[Fin]\r\nX=1\r\n");
}

TEST_F(ParamFile, AFailedReadLeavesItsKeyOutAndSaysSo) {
  Put(path_, "[Parametres CRVN2]\r\nPRM_0=55\r\n");
  // Fails once, at the first read, which is parameter 0.
  board_.fail("ReadParameter", 0, 1);  // parameter 0
  const ParamFileResult r = ExportParameters(path_, progress_);
  EXPECT_TRUE(r.ran);
  // The message names the parameter whose read failed.
  EXPECT_NE(r.message.find("0"), std::string::npos);
  // The stale PRM_0=55 is removed rather than kept, and the rest of the keys follow.
  EXPECT_EQ(Slurp(path_), "[Parametres CRVN2]\r\n" + Keys(1));
}

TEST_F(ParamFile, NoBoardOrAnUnwritableFileIsReported) {
  // When the status query fails, there is no board, so nothing is read, no progress is shown, and
  // no file is created.
  board_.fail("GetBoardStatus", 0, 1);
  ParamFileResult r = ExportParameters(path_, progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_FALSE(r.message.empty());
  EXPECT_FALSE(progress_.ever_shown_);
  EXPECT_EQ(board_.count("ReadParameter"), 0);
  EXPECT_EQ(Slurp(path_), "");

  // A folder that does not exist is reported as a file that cannot be written.
  r = ExportParameters(dir_.path() + "/no/such/folder/x.prm", progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_NE(r.message.find("Impossible d'écrire"), std::string::npos);

  // An empty path does not run.
  EXPECT_FALSE(ExportParameters("", progress_).ran);
}

TEST_F(ParamFile, AnImportWritesOnlyWhatDiffers) {
  // Against the board's values: 5 goes from -3 to 1200 and differs. 6 cannot be parsed. 7 already
  // holds 70. 8 goes from 80 to -3 and differs. 0x10 is 16, which differs from 90. PRM_10 sits in
  // another section.
  Put(path_, "[Parametres CRVN2]\r\nPRM_5=1200\r\nPRM_6=abc\r\nPRM_7=70\r\nPRM_8=-3\r\nPRM_9=0x10\r\n[Autre]\r\nPRM_10=1\r\n");
  const ParamFileResult r = ImportParameters(path_, progress_);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.message, "");
  std::vector<std::vector<int64_t>> writes;
  for (const auto& call : board_.calls()) {
    if (call.name == "WriteParameter") writes.push_back(call.args);
  }
  // The last two arguments differ from the card's Envoyer writes: 1000 here against 100 there.
  EXPECT_EQ(writes, (std::vector<std::vector<int64_t>>{{5, 1200, 1, 1000}, {8, -3, 1, 1000}, {9, 16, 1, 1000}}));
  // Every parameter is read for the comparison, not just those in the file.
  EXPECT_EQ(board_.count("ReadParameter"), 400);
  EXPECT_EQ(progress_.position_, 400);
  EXPECT_FALSE(progress_.visible_);

  board_.clear_calls();
  // After the first import, the board matches the file, so the second import writes nothing.
  ImportParameters(path_, progress_);
  EXPECT_EQ(board_.count("WriteParameter"), 0) << "the board now holds the file's values";
}

TEST_F(ParamFile, ANegativeValueSurvivesTheTrip) {
  ASSERT_TRUE(ExportParameters(path_, progress_).ran);
  EXPECT_NE(Slurp(path_).find("PRM_5=-3\r\n"), std::string::npos);
  board_.set_parameter(5, 0);
  ImportParameters(path_, progress_);
  EXPECT_EQ(board_.parameter(5), -3);
}

TEST_F(ParamFile, AnImportWritesAValueWhoseBoardReadFailed) {
  Put(path_, "[Parametres CRVN2]\r\nPRM_0=0\r\n");
  // The board holds 0 and the file says 0, but the failed read leaves the current value unknown,
  // so the value is written.
  board_.fail("ReadParameter", 0, 1);  // parameter 0, which the board holds as 0
  ImportParameters(path_, progress_);
  ASSERT_EQ(board_.count("WriteParameter"), 1);
}

TEST_F(ParamFile, AnImportWithoutBoardOrFileIsReported) {
  // Without a board, nothing is read.
  board_.fail("GetBoardStatus", 0, 1);
  ParamFileResult r = ImportParameters(path_, progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(board_.count("ReadParameter"), 0);

  // A missing file is reported as unreadable and writes nothing.
  r = ImportParameters(dir_.path() + "/missing.prm", progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_NE(r.message.find("Impossible de lire"), std::string::npos);
  EXPECT_EQ(board_.count("WriteParameter"), 0);
}

TEST_F(ParamFile, AUtf16FileImportsAndAnOversizeOneIsRefusedWithAMessage) {
  // A FF FE byte order mark followed by UTF-16LE text.
  Put(path_, "\xFF\xFE" + Utf8ToUtf16Le("[Parametres CRVN2]\r\nPRM_5=1200\r\n"));
  ParamFileResult r = ImportParameters(path_, progress_);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(board_.parameter(5), 1200);

  // Past the bound: refused both ways, said, and the file left as it is.
  std::string big = "[Parametres CRVN2]\r\nPRM_5=7\r\n[Notes]\r\n";
  // kMaxFileBytes filler characters alone put the file past the bound, whatever the header adds.
  big += std::string(ProfileIni::kMaxFileBytes, ';');
  Put(path_, big);
  board_.clear_calls();
  r = ImportParameters(path_, progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_NE(r.message.find("refusé"), std::string::npos) << r.message;
  EXPECT_EQ(board_.count("WriteParameter"), 0);
  r = ExportParameters(path_, progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_NE(r.message.find("refusé"), std::string::npos) << r.message;
  // The refused export leaves the oversize file exactly as it was.
  EXPECT_EQ(Slurp(path_), big);

  // A file without the section writes nothing and says so.
  Put(path_, "[Autre]\r\nPRM_5=9\r\n");
  r = ImportParameters(path_, progress_);
  // The import runs, finds no section, and says so.
  EXPECT_TRUE(r.ran);
  EXPECT_NE(r.message.find("ne contient pas la section"), std::string::npos);
  EXPECT_EQ(board_.count("WriteParameter"), 0);
}

TEST_F(ParamFile, QuotedValuesFromOtherToolsImport) {
  // Quotes around a number are dropped. "abc" stays unparseable even without its quotes and is
  // skipped.
  Put(path_, "[Parametres CRVN2]\r\nPRM_14=\"313\"\r\nPRM_15='-7'\r\nPRM_16=\"abc\"\r\n");
  ASSERT_TRUE(ImportParameters(path_, progress_).ran);
  std::vector<std::vector<int64_t>> writes;
  for (const auto& call : board_.calls()) {
    if (call.name == "WriteParameter") writes.push_back(call.args);
  }
  EXPECT_EQ(writes, (std::vector<std::vector<int64_t>>{{14, 313, 1, 1000}, {15, -7, 1, 1000}}));
}

TEST_F(ParamFile, AFifoOrAReadOnlyFileIsRefusedWithTheCardsMessageAndLeftAsItWas) {
  // A FIFO nobody writes would hold the card's thread in open() for good.
  const std::string fifo = dir_.file("pipe.prm");
  // Mode 0600 lets the test's own user open the FIFO. No process ever writes into it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ParamFileResult r = ImportParameters(fifo, progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.message, "Impossible de lire le fichier de paramètres " + fifo + ".");
  EXPECT_EQ(board_.count("WriteParameter"), 0);
  r = ExportParameters(fifo, progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.message, "Impossible d'écrire le fichier de paramètres " + fifo + ".");

  // A file without any write bit, root's export included.
  Put(path_, "[Parametres CRVN2]\r\nPRM_0=55\r\n");
  // Removes every write bit from the file.
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  r = ExportParameters(path_, progress_);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.message, "Impossible d'écrire le fichier de paramètres " + path_ + ".");
  EXPECT_EQ(Slurp(path_), "[Parametres CRVN2]\r\nPRM_0=55\r\n");
  // A refused export leaves no progress bar showing.
  EXPECT_FALSE(progress_.visible_);
}

TEST(ParamFileValue, ReadsIntegersAsTheIniReaderDoes) {
  // The rules: a sign, leading spaces, and 0x or $ hex are accepted. Hex is taken as a 32-bit
  // pattern, so 0xFFFFFFFF gives -1. Decimal past INT32_MAX, trailing characters, a bare prefix,
  // an empty string, and a decimal point are all rejected.
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"12", 12},          {"-3", -3},          {"+7", 7},           {"  42", 42},
      {"0x1F", 31},        {"$FF", 255},        {"0xFFFFFFFF", -1},  {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},                {"2147483648", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"12a", std::nullopt}, {"0x", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseParamFileValue(text), value) << text;
}

}  // namespace
}  // namespace crvn::forms

// The user-EEPROM editor against a fake board in virtual time: creation
// without a board, the refresh of the rows in view, edits written and shown
// back, name copies, the *.UsrPrm save and load and the files it refuses.
#include "forms/eeprom/user_eeprom_form.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cell_change_counter.h"
#include "fake_board_api.h"
#include "forms/controls/file_dialog.h"
#include "forms/controls/page_control.h"
#include "forms/controls/string_grid.h"
#include "forms/controls/timer.h"
#include "forms/support/cp1252.h"
#include "forms/support/lenient_number.h"
#include "manual_ui.h"
#include "platform/file_replace.h"
#include "platform/ui_port.h"
#include "temp_dir.h"
#include "user_locale.h"

namespace crvn::forms {
namespace {

// The board address of offset 0 of the user EEPROM. Row r of the 8-bit grid shows offset r - 1.
constexpr int kBase = kUserEepromBase;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Boxes are recorded, and the decimal separator is pinned to a comma so that real cells show
// "1,5". The first six bytes are given known values.
class UserEeprom : public ::testing::Test {
 protected:
  UserEeprom() {
    platform::set_ui(&boxes_);
    SetDecimalSeparatorForTesting(',');
    board_.set_eeprom(kBase, {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE});
  }
  // Setting the separator to 0 unpins it, and the grids follow the user's locale again.
  ~UserEeprom() override {
    SetFileDialogAnswerer(nullptr);
    SetDecimalSeparatorForTesting(0);
    platform::set_ui(nullptr);
  }
  // The path is captured by value, so the answerer outlives the argument. Every later dialog gets
  // this path.
  void AnswerFiles(const std::string& path) {
    SetFileDialogAnswerer([path](FileDialog&) { return path; });
  }

  testing::ManualUi ui_;
  testing::FakeBoardApi board_;
  platform::RecordingUi boxes_;
  testing::TempDir dir_;
};

TEST_F(UserEeprom, ShowsEachViewOfTheSameBytes) {
  TFormUserEEPROM f;
  // Visits each of the four tabs and lets a 100 ms refresh run, so every grid has read its bytes.
  for (int tab = 0; tab < 4; ++tab) {
    f.Pages()->SetActivePageIndex(tab);
    ui_.advance_ms(100);
  }
  const StringGrid* g8 = f.Grid(EepromView::k8Bits);
  // Offset 4 holds 0xFF. The columns are index, unsigned, hex, signed, and name.
  EXPECT_EQ(g8->RowTexts(5), (std::vector<std::string>{"4", "255", "0xFF", "-1", ""}));
  // 16-bit words are read high byte first: bytes 12 34 give 0x1234 = 4660.
  EXPECT_EQ(f.Grid(EepromView::k16Bits)->RowTexts(1), (std::vector<std::string>{"0", "4660", "0x1234", "4660", ""}));
  EXPECT_EQ(f.Grid(EepromView::k16Bits)->RowTexts(2)[1], "22136");
  EXPECT_EQ(f.Grid(EepromView::k16Bits)->RowTexts(3)[3], "-2");
  // A 32-bit value puts the first 16-bit word in the low half: 0x1234 | 0x5678 << 16 = 1450709556.
  EXPECT_EQ(f.Grid(EepromView::k32Bits)->RowTexts(1), (std::vector<std::string>{"0", "1450709556", "0x56781234", ""}));
  EXPECT_EQ(f.Grid(EepromView::kReal)->RowTexts(0), (std::vector<std::string>{"", "Réel", "Nom"}));
}

TEST_F(UserEeprom, CreationFinishesWithoutABoardAndTheFirstGoodRefreshFills) {
  // A count of -1 keeps every read failing until clear_failures.
  board_.fail("ReadEEPROM", 0, -1);
  TFormUserEEPROM f;
  // The grids are built without the board: a title row plus 1024 byte rows, and 256 real rows
  // numbered 0 to 255.
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->RowCount(), 1025);
  EXPECT_EQ(f.Grid(EepromView::kReal)->Cell(0, 256), "255");
  EXPECT_TRUE(f.TimerRefresh->Enabled());
  ui_.advance_ms(100);
  // A failed refresh leaves the cell empty.
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(1, 1), "");
  board_.clear_failures();
  ui_.advance_ms(100);
  // The next good refresh fills it: 0x12 is 18.
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(1, 1), "18");
}

TEST_F(UserEeprom, TheRefreshReadsTheRowsInViewAndStopsAtTheWindowsEnd) {
  TFormUserEEPROM f;
  StringGrid* g = f.Grid(EepromView::k8Bits);
  // Scrolls to the last row, so the rows in view run to the end of the window.
  g->SetTopRow(g->RowCount() - 1);
  board_.clear_calls();
  ui_.advance_ms(100);
  int64_t lowest = 1 << 30, highest = 0;
  for (const auto& call : board_.calls()) {
    ASSERT_EQ(call.name, "ReadEEPROM");
    // Each read covers at most 60 bytes.
    EXPECT_LE(call.args[1], 60);
    lowest = std::min(lowest, call.args[0]);
    highest = std::max(highest, call.args[0] + call.args[1]);
  }
  // The reads stop exactly at the last byte of the window, never past it.
  EXPECT_EQ(highest, kBase + 1024);
  // The reads start at the top row's offset, which is TopRow - 1.
  EXPECT_EQ(lowest, kBase + g->TopRow() - 1);
  EXPECT_EQ(g->Cell(1, 1024), "0");
}

TEST_F(UserEeprom, AnEditIsWrittenInTheViewsOrderAndShowsBackAsTyped) {
  struct Case {
    EepromView view;
    int row;
    std::string typed;
    int address;
    std::vector<uint8_t> bytes;
  };
  // 300 is cut to one byte, 300 - 256 = 44. 258 is 0x0102, written high byte first. 0x12345678 is
  // written low word first as 56 78 12 34. 1.5 is 0x3FC00000, also written low word first.
  const Case cases[] = {
      {EepromView::k8Bits, 6, "300", kBase + 5, {44}},
      {EepromView::k16Bits, 4, "258", kBase + 6, {0x01, 0x02}},
      {EepromView::k32Bits, 3, "305419896", kBase + 8, {0x56, 0x78, 0x12, 0x34}},
      {EepromView::kReal, 4, "1.5", kBase + 12, {0x00, 0x00, 0x3F, 0xC0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TFormUserEEPROM f;
    f.Pages()->SetActivePageIndex(static_cast<int>(c.view));
    ui_.advance_ms(100);
    board_.clear_calls();
    // Column 1 is the value column. Each edit is one write of the view's width at the row's
    // address.
    ASSERT_TRUE(f.Grid(c.view)->UserEditCell(1, c.row, c.typed));
    ASSERT_EQ(board_.count("WriteEEPROM"), 1);
    const auto call = board_.calls()[0].args;
    EXPECT_EQ(call, (std::vector<int64_t>{c.address, int64_t(c.bytes.size()), 1, 1000}));
    EXPECT_EQ(board_.eeprom(c.address, int32_t(c.bytes.size())), c.bytes);
    ui_.advance_ms(100);
    // After a refresh, the cell shows what the board holds: 44 for the cut byte and "1,5" under
    // the pinned comma. The other views show the typed text.
    const std::string shown = c.view == EepromView::k8Bits ? "44" : c.view == EepromView::kReal ? "1,5" : c.typed;
    EXPECT_EQ(f.Grid(c.view)->Cell(1, c.row), shown);
  }
}

// No separator pinned: the user's locale, the process left in "C" as a
// host that never calls setlocale leaves it. The real column shows the
// user's comma and takes either separator typed back.
TEST_F(UserEeprom, TheRealColumnFollowsTheUsersLocale) {
  // Skips the test when the comma locale cannot be made.
  if (!testing::UserLocale::Available()) GTEST_SKIP() << "localedef cannot make fr_FR.UTF-8 (package locales)";
  SetDecimalSeparatorForTesting(0);
  struct Case {
    const char* lang;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {testing::UserLocale::kComma, "2,25", "2,25"},
      {testing::UserLocale::kComma, "2.25", "2,25"},
      {"C", "2,25", "2.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.typed);
    // Sets LANG for this case only. It is restored when the case ends.
    testing::UserLocale user("LANG", c.lang);
    board_.set_eeprom(kBase + 12, {0x00, 0x00, 0x3F, 0xC0});  // 1.5, as the board orders its bytes
    TFormUserEEPROM f;
    f.Pages()->SetActivePageIndex(static_cast<int>(EepromView::kReal));
    ui_.advance_ms(100);
    // Every case except "C" uses the comma locale.
    const bool comma = std::string(c.lang) != "C";
    EXPECT_EQ(f.Grid(EepromView::kReal)->Cell(1, 4), comma ? "1,5" : "1.5");
    ASSERT_TRUE(f.Grid(EepromView::kReal)->UserEditCell(1, 4, c.typed));
    // 2.25 is 0x40100000, stored low word first. It is read the same way whichever separator was
    // typed.
    EXPECT_EQ(board_.eeprom(kBase + 12, 4), (std::vector<uint8_t>{0x00, 0x00, 0x40, 0x10}));  // 2.25
    ui_.advance_ms(100);
    EXPECT_EQ(f.Grid(EepromView::kReal)->Cell(1, 4), c.shown);
  }
}

TEST_F(UserEeprom, AfterAWriteTheNextRefreshShowsWhatTheBoardHolds) {
  struct Case {
    const char* what;
    bool write_fails;
    int row;
    std::string typed;
    std::vector<std::string> shown;  // columns 1 to 3 after the refresh
  };
  // Offset 4 holds 0xFF while the write fails. Offset 6 already holds 44, so "300" cut to a byte
  // writes a value the board already has.
  const Case cases[] = {
      {"failed write", true, 5, "7", {"255", "0xFF", "-1"}},
      {"value cut to a byte the board already holds", false, 7, "300", {"44", "0x2C", "44"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_.set_eeprom(kBase + 6, {44});
    TFormUserEEPROM f;
    StringGrid* g = f.Grid(EepromView::k8Bits);
    ui_.advance_ms(100);
    if (c.write_fails) board_.fail("WriteEEPROM", 0);
    board_.clear_calls();
    ASSERT_TRUE(g->UserEditCell(1, c.row, c.typed));
    EXPECT_EQ(board_.count("WriteEEPROM"), 1);
    // The refresh replaces the typed text with the board's byte in every value column.
    ui_.advance_ms(100);
    const std::vector<std::string> row = g->RowTexts(c.row);
    EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 4), c.shown);
    // Typing the text the cell shows is still an entry, and is written.
    ASSERT_TRUE(g->UserEditCell(1, c.row, g->Cell(1, c.row)));
    EXPECT_EQ(board_.count("WriteEEPROM"), 2);
  }
}

TEST_F(UserEeprom, ABadEntryEmptiesOrZeroesTheCellAndWritesNothing) {
  TFormUserEEPROM f;
  ui_.advance_ms(100);
  board_.clear_calls();
  // An entry that cannot be parsed empties the 8-bit cell, and nothing is written.
  f.Grid(EepromView::k8Bits)->UserEditCell(1, 1, "abc");
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(1, 1), "");
  ui_.advance_ms(100);
  // The next refresh restores the board's 0x12.
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(1, 1), "18");

  f.Pages()->SetActivePageIndex(2);
  ui_.advance_ms(100);
  f.Grid(EepromView::k32Bits)->UserEditCell(1, 1, "abc");
  ui_.advance_ms(300);
  // The 32-bit cell shows 0 and keeps it through three refreshes, because the bytes behind it have
  // not changed.
  EXPECT_EQ(f.Grid(EepromView::k32Bits)->Cell(1, 1), "0") << "shown until the bytes change";
  EXPECT_EQ(board_.count("WriteEEPROM"), 0);
  // The first word becomes 0x0001. With 0x5678 in the high half, the value is 0x56780001 =
  // 1450704897.
  board_.set_eeprom(kBase, {0x00, 0x01});
  ui_.advance_ms(100);
  EXPECT_EQ(f.Grid(EepromView::k32Bits)->Cell(1, 1), "1450704897");
}

TEST_F(UserEeprom, NamesCopyToTheNarrowerViews) {
  TFormUserEEPROM f;
  // Row 8 of the 16-bit grid is offset 14, so the 8-bit rows 15 and 16 get the name with their
  // half.
  f.Grid(EepromView::k16Bits)->UserEditCell(4, 8, "Speed");
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(4, 15), "(HI16) Speed");
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(4, 16), "(LO16) Speed");
  // Row 2 of the 32-bit grid is offset 4, which is rows 3 and 4 of the 16-bit grid. The low word
  // comes first. In this view the name is column 3.
  f.Grid(EepromView::k32Bits)->UserEditCell(3, 2, "Pos");
  EXPECT_EQ(f.Grid(EepromView::k16Bits)->Cell(4, 3), "(LO32) Pos");
  EXPECT_EQ(f.Grid(EepromView::k16Bits)->Cell(4, 4), "(HI32) Pos");
  // Names stay in the grids and are never written to the board.
  EXPECT_EQ(board_.count("WriteEEPROM"), 0);
}

TEST_F(UserEeprom, ASaveWritesTheFileAndRestoresTheTabAndTheTimer) {
  TFormUserEEPROM f;
  f.Pages()->SetActivePageIndex(1);
  f.Grid(EepromView::k8Bits)->UserEditCell(4, 1, "Vitesse");
  const std::string path = dir_.file("user.UsrPrm");
  AnswerFiles(path);
  // Saving goes through a file dialog but leaves the tab and the timer as they were.
  f.BitBtnSauverFichierClick();
  EXPECT_EQ(f.Pages()->ActivePageIndex(), 1);
  EXPECT_TRUE(f.TimerRefresh->Enabled());
  const std::string bytes = Slurp(path);
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x02\0\0\0\x01\0\0\0\x00\x04\0\0", 12));
  UsrPrmSections sections;
  std::string error;
  ASSERT_TRUE(DecodeUsrPrm(bytes, &sections, &error)) << error;
  // Titles, index, three value texts per byte and the name.
  EXPECT_EQ(sections[0].cells.size(), 4u + 1024u * 4u + 1u);
  // The real view has two titles and, for each of its 256 rows, an index and a value. It holds no
  // name cells.
  EXPECT_EQ(sections[3].cells.size(), 2u + 256u * 2u);

  // A failed save shows one message and still restores the tab and the timer.
  AnswerFiles(dir_.file("no/such/folder/user.UsrPrm"));
  f.BitBtnSauverFichierClick();
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(f.Pages()->ActivePageIndex(), 1);
  EXPECT_TRUE(f.TimerRefresh->Enabled());
}

// Root saving over a file another user made in a shared sticky folder:
// the file is replaced and stays that user's, with its mode, so its owner
// can still read it.
TEST_F(UserEeprom, ASaveOverAnotherUsersFileKeepsItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to write another user's file";
  // The uid the child takes on.
  constexpr uid_t kNobody = 65534;
  // A world-writable sticky folder, so the other user can create a file in it.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 01777), 0);
  const std::string path = dir_.file("nob.UsrPrm");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child drops every group and becomes the other user before it creates the file. Each exit
    // code marks the step that failed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    std::ofstream(path, std::ios::binary) << "old";
    ::_exit(::chmod(path.c_str(), 0600) == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  TFormUserEEPROM f;
  AnswerFiles(path);
  f.BitBtnSauverFichierClick();
  // Saving over the file shows no message.
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_GT(Slurp(path).size(), 12u);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The file is replaced but keeps its owner, group, and 0600 mode.
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
}

using testing::CellChangeCounter;

TEST_F(UserEeprom, ASaveHoldsTheBoardsBytesAsReadNotTheTypedText) {
  TFormUserEEPROM f;
  ui_.advance_ms(100);
  // Every write fails, so the board keeps its 0 while the cell shows the typed 9.
  board_.fail("WriteEEPROM", 0);
  f.Grid(EepromView::k8Bits)->UserEditCell(1, 9, "9");  // address 3136; the board keeps 0
  ASSERT_EQ(f.Grid(EepromView::k8Bits)->Cell(1, 9), "9");
  CellChangeCounter counter;
  // The counter sees each cell change made during the save.
  f.set_observer(&counter);
  board_.clear_calls();
  const std::string path = dir_.file("user.UsrPrm");
  AnswerFiles(path);
  f.BitBtnSauverFichierClick();
  f.set_observer(nullptr);
  // The save reads the whole 1024-byte window again in blocks of up to 60 bytes: (1024 + 59) / 60
  // = 18 calls.
  EXPECT_EQ(board_.count("ReadEEPROM"), (1024 + 59) / 60) << "one read of the window";
  EXPECT_LE(counter.cells, 4) << "each grid tells its view once";
  UsrPrmSections sections;
  std::string error;
  ASSERT_TRUE(DecodeUsrPrm(Slurp(path), &sections, &error)) << error;
  auto cell = [&](int view, int col, int row) {
    for (const GridSection::Cell& c : sections[view].cells) {
      if (c.column == col && c.row == row) return c.text;
    }
    return std::string();
  };
  // The file holds the board's 0, not the typed 9. This is true for row 9 and for the 16-bit row 5
  // that covers the same offset.
  EXPECT_EQ(cell(0, 1, 9), "0");
  EXPECT_EQ(cell(1, 1, 5), "0");
  EXPECT_EQ(cell(0, 1, 1024), "0") << "the whole window, also the rows never in view";
  board_.clear_calls();
  // The board already holds every byte of that file, so the load writes nothing.
  f.BitBtnChargerFichierClick();
  EXPECT_EQ(board_.count("WriteEEPROM"), 0);

  // A board that does not answer at the save: no file.
  const std::string other = dir_.file("other.UsrPrm");
  AnswerFiles(other);
  // The board stops answering: the save writes no file and adds one message.
  board_.fail("ReadEEPROM", 0, -1);
  f.BitBtnSauverFichierClick();
  EXPECT_FALSE(std::ifstream(other).good());
  EXPECT_EQ(boxes_.boxes().size(), 1u);
}

TEST_F(UserEeprom, AfterALoadTheRefreshShowsTheBoardsBytesInEveryRow) {
  TFormUserEEPROM f;
  const std::string path = dir_.file("user.UsrPrm");
  AnswerFiles(path);
  // The file holds 0x12 at offset 0 and 0 at offset 600.
  f.BitBtnSauverFichierClick();  // byte 0 is 0x12, byte 600 is 0
  board_.set_eeprom(kBase, {0x99});
  board_.set_eeprom(kBase + 600, {7});
  // Every write fails, so the board keeps 0x99 and 7 after the load.
  board_.fail("WriteEEPROM", 0, -1);  // the load cannot put the file's bytes back
  // The open dialog's own event loop runs refreshes while it is up.
  SetFileDialogAnswerer([&](FileDialog&) {
    // Refreshes run while the dialog is up, before the load reads the file.
    ui_.advance_ms(300);
    return path;
  });
  f.BitBtnChargerFichierClick();
  StringGrid* g = f.Grid(EepromView::k8Bits);
  // The load shows the file's text. The next refresh replaces it with the board's 0x99, which is
  // 153.
  EXPECT_EQ(g->Cell(1, 1), "18") << "the file's text until the next refresh";
  ui_.advance_ms(100);
  EXPECT_EQ(g->Cell(1, 1), "153");
  // Row 601 is offset 600, which was out of view during the load.
  g->UserScroll(601, 1);
  ui_.advance_ms(100);
  EXPECT_EQ(g->Cell(1, 601), "7") << "rows out of view at the load too";
  f.Pages()->SetActivePageIndex(1);
  ui_.advance_ms(100);
  // 0x99 followed by the unchanged 0x34 read high byte first.
  EXPECT_EQ(f.Grid(EepromView::k16Bits)->Cell(1, 1), std::to_string(0x99 * 256 + 0x34));
}

TEST_F(UserEeprom, ALoadWritesTheBytesThatDifferAndReportsFailures) {
  TFormUserEEPROM f;
  const std::string path = dir_.file("user.UsrPrm");
  AnswerFiles(path);
  f.BitBtnSauverFichierClick();
  board_.clear_calls();
  f.BitBtnChargerFichierClick();
  // A load reads each byte on its own, 1024 calls, to compare it with the file.
  EXPECT_EQ(board_.count("ReadEEPROM"), 1024);
  EXPECT_EQ(board_.count("WriteEEPROM"), 0) << "the board holds the file's bytes";

  board_.set_eeprom(kBase + 2, {0x00});
  board_.clear_calls();
  // The first read, offset 0, fails. Offset 0 is written without a comparison, and offset 2, which
  // no longer matches the file, is written too.
  board_.fail("ReadEEPROM", 0, 1);  // offset 0: its byte is written unread
  f.BitBtnChargerFichierClick();
  std::vector<int64_t> written;
  for (const auto& call : board_.calls()) {
    if (call.name == "WriteEEPROM") written.push_back(call.args[0] - kBase);
  }
  EXPECT_EQ(written, (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(board_.eeprom(kBase, 3), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  // The message counts the one byte that could not be read.
  EXPECT_NE(boxes_.boxes()[0].text.find("1 octet"), std::string::npos);
}

TEST_F(UserEeprom, AFileOfAnotherShapeIsRefused) {
  TFormUserEEPROM f;
  UsrPrmSections sections;
  for (size_t v = 0; v < sections.size(); ++v) {
    // Every section gets its view's shape. Only the 32-bit section is then given a wrong row
    // count.
    sections[v].columns = ShapeOf(kEepromViews[v]).columns;
    sections[v].rows = ShapeOf(kEepromViews[v]).values + 1;
  }
  sections[2].rows = 256;
  sections[0].cells.push_back({1, 1, "99"});
  const std::string path = dir_.file("odd.UsrPrm");
  ASSERT_TRUE(platform::ReplaceFileContents(path, EncodeUsrPrm(sections)));
  AnswerFiles(path);
  board_.clear_calls();
  f.BitBtnChargerFichierClick();
  // The whole file is refused before the board is touched, including the well-shaped 8-bit cell.
  EXPECT_EQ(board_.count("WriteEEPROM"), 0);
  EXPECT_EQ(board_.count("ReadEEPROM"), 0);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(0, 1), "0") << "the grids keep what they showed";
}

// A file that follows the format but holds only some cells: the counts and
// two value cells, without titles, indexes or names.
std::string PartialUsrPrm() {
  UsrPrmSections sections;
  for (size_t v = 0; v < sections.size(); ++v) {
    // The counts match the views, so the file has the expected shape.
    sections[v].columns = ShapeOf(kEepromViews[v]).columns;
    sections[v].rows = ShapeOf(kEepromViews[v]).values + 1;
  }
  sections[0].cells.push_back({1, 3, "99"});  // offset 2
  sections[3].cells.push_back({2, 1, "Pression"});
  return EncodeUsrPrm(sections);
}

TEST_F(UserEeprom, ALoadSetsOnlyTheCellsTheFileHolds) {
  TFormUserEEPROM f;
  ui_.advance_ms(100);  // the 8-bit view shows the board's bytes
  f.Grid(EepromView::k8Bits)->UserEditCell(4, 2, "Vitesse");
  f.Grid(EepromView::k32Bits)->UserEditCell(3, 1, "Position");
  const std::string path = dir_.file("partial.UsrPrm");
  ASSERT_TRUE(platform::ReplaceFileContents(path, PartialUsrPrm()));
  AnswerFiles(path);
  board_.clear_calls();
  f.BitBtnChargerFichierClick();
  EXPECT_TRUE(boxes_.boxes().empty());
  for (EepromView view : kEepromViews) {
    const EepromViewShape& shape = ShapeOf(view);
    // The titles and indexes that the file leaves out still show what the grids had.
    for (int c = 1; c < shape.columns; ++c) EXPECT_EQ(f.Grid(view)->Cell(c, 0), shape.titles[c]) << c;
    EXPECT_EQ(f.Grid(view)->Cell(0, shape.values), std::to_string(shape.values - 1));
  }
  // Names typed before the load stay, because the file holds no cell for them.
  EXPECT_EQ(f.Grid(EepromView::k8Bits)->Cell(4, 2), "Vitesse");
  EXPECT_EQ(f.Grid(EepromView::k32Bits)->Cell(3, 1), "Position");
  EXPECT_EQ(f.Grid(EepromView::kReal)->Cell(2, 1), "Pression");
  // The one byte the file holds reaches the board, and only that one: the
  // cells it leaves out still show the board's bytes as last read.
  std::vector<std::vector<int64_t>> writes;
  for (const auto& call : board_.calls()) {
    if (call.name == "WriteEEPROM") writes.push_back({call.args[0] - kBase, call.args[1]});
  }
  EXPECT_EQ(writes, (std::vector<std::vector<int64_t>>{{2, 1}}));
  EXPECT_EQ(board_.eeprom(kBase + 2, 1), (std::vector<uint8_t>{99}));
  EXPECT_EQ(board_.count("ReadEEPROM"), 1) << "only the byte the file holds is compared";
}

TEST_F(UserEeprom, AFifoOrAReadOnlyFileIsRefusedWithTheWindowsMessage) {
  TFormUserEEPROM f;
  // Opened without blocking and refused: nobody writes into this FIFO.
  const std::string fifo = dir_.file("pipe.UsrPrm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  AnswerFiles(fifo);
  board_.clear_calls();
  f.BitBtnChargerFichierClick();
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  // Box texts are CP1252, so the expected text is converted from UTF-8.
  EXPECT_EQ(boxes_.boxes()[0].text, Utf8ToCp1252("Impossible de lire le fichier " + fifo + "."));
  // The refused FIFO reaches neither a read nor a write.
  EXPECT_EQ(board_.count("ReadEEPROM") + board_.count("WriteEEPROM"), 0);

  // "Sauver Fichier" onto a file without any write bit (root included).
  const std::string path = dir_.file("kept.UsrPrm");
  ASSERT_TRUE(platform::ReplaceFileContents(path, "old"));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  AnswerFiles(path);
  f.BitBtnSauverFichierClick();
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[1].text, Utf8ToCp1252("Impossible d'écrire le fichier " + path + "."));
  // The refused save leaves the file's contents untouched.
  EXPECT_EQ(Slurp(path), "old");
}

}  // namespace
}  // namespace crvn::forms

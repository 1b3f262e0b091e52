// The BASIC console window, headless in virtual time: its texts, the
// console commands, the command line, the reader's lifecycle with the
// window, the drains into the console, Write RAM, Load RAM, files and the
// editor's clean-ups.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_console_board.h"
#include "forms/basic/basic_dlg.h"
#include "forms/basic/console_drain.h"
#include "manual_ui.h"
#include "platform/ui_port.h"
#include "real_clock.h"
#include "temp_dir.h"

namespace crvn::forms {
namespace {

using Lines = std::vector<std::string>;

// The recording UI is installed in the constructor body, which runs after every member, the dialog
// included, has been built. Teardown destroys the dialog first and only then removes the file
// dialog answerer and the UI, so the window still has them while it closes.
class BasicDlgTest : public ::testing::Test {
 protected:
  BasicDlgTest() { platform::set_ui(&boxes); }
  ~BasicDlgTest() override {
    dlg.reset();
    SetFileDialogAnswerer(nullptr);
    platform::set_ui(nullptr);
  }

  // Pushes under the console lock, as a reader would, so the ring is filled the way the window
  // expects.
  void push_to_ring(const std::string& bytes) {
    std::lock_guard<std::mutex> hold(link.ConsoleLock());
    for (char c : bytes) link.ring().ConsoleRingPush(uint8_t(c));
  }
  testing::ManualUi ui;
  testing::FakeConsoleBoard board;
  // The link's reader uses this real clock, while the window's timer runs on the manual UI's
  // virtual time moved by advance_ms.
  testing::RealClock reader_clock;
  basic::ConsoleLink link{&reader_clock};
  platform::RecordingUi boxes;
  // Members are built in declaration order, so the link and recording UI exist before the dialog
  // that takes the link.
  std::unique_ptr<TBasicDlg> dlg = std::make_unique<TBasicDlg>(link);
};

struct ButtonText {
  const char* name;
  const char* caption;
  const char* hint;
};

TEST_F(BasicDlgTest, ShowsItsTextsAndEditorSettings) {
  EXPECT_EQ(dlg->Caption(), "Corvane Basic controller");
  EXPECT_EQ(dlg->ClientWidth(), 830);
  EXPECT_EQ(dlg->ClientHeight(), 583);
  const ButtonText buttons[] = {
      {"BitBtnLoadFromFile", "Load file", "Load Basic file into the editor"},
      {"BitBtnLoadFromRAM", "Load RAM", "Load Corvane RAM content into the editor"},
      {"BitBtnFLASHtoRAM", "Load FLASH", "Copy the content of the FLASM memory into the RAM memory"},
      {"BitBtnWriteFile", "Write File", "Write the editor content to a file"},
      {"BitBtnSendToRAM", "Write RAM", "Send the editor content to the Corvane RAM"},
      {"BitBtnRAMtoFLASH", "Write FLASH from RAM", "Save the content of the Corvane RAM to the Corvane FLASH"},
      {"BitBtnRun", "Run", "Run the program from the Corvane RAM"},
      {"BitBtnBreak", "Break", "Break runing"},
      {"BitBtnClearMonitor", "Clear monitor", ""},
      {"BitBtnList", "List RAM", "List the content of the Corvane RAM"},
      {"BitBtn1", "List FLASH", "List the content of the Corvane FLASH"},
      {"BitBtnsendCommand", "Send command", ""},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    Button* button = dlg->find_as<Button>(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), b.caption);
    EXPECT_EQ(button->Hint(), b.hint);
  }
  EXPECT_EQ(dlg->LabelRXOverrun->Caption(), "RX Overrun");
  EXPECT_FALSE(dlg->LabelRXOverrun->Visible());
  EXPECT_EQ(dlg->AdvMemo1->GetFont().name, "Courier New");
  EXPECT_EQ(dlg->AdvMemo1->GetFont().size, 10);
  EXPECT_EQ(dlg->AdvMemo1->GutterDigits(), 4);
  EXPECT_EQ(dlg->AdvMemo1->TabSize(), 4);
  EXPECT_EQ(dlg->AdvMemo1->UndoLimit(), 100);
  EXPECT_EQ(dlg->AdvMemo1->Templates().size(), 59u);
  EXPECT_EQ(dlg->AdvMemo1->ParameterHintFor("getpos"), "GetPos(Axe_number)");
  EXPECT_EQ(dlg->AdvMemo1->LineTokens(0).size(), 0u);
  dlg->AdvMemo1->SetLines({"PRINT 0x10 ' hi"});
  const std::vector<Token> tokens = dlg->AdvMemo1->LineTokens(0);
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[0].kind, TokenKind::Keyword);
  EXPECT_EQ(tokens[1].kind, TokenKind::Symbol);
  EXPECT_EQ(tokens[2].kind, TokenKind::Number);
  EXPECT_EQ(tokens[4].kind, TokenKind::Comment);
  EXPECT_TRUE(dlg->AdvMemo2->ReadOnly());
  // The console starts with one empty line, the line that incoming bytes are added to.
  EXPECT_EQ(dlg->AdvMemo2->Lines(), Lines{""});
  EXPECT_EQ(dlg->Timer1->Interval(), 10);
  EXPECT_EQ(dlg->LUCombo1->MaxHistory(), 100);
  EXPECT_FALSE(dlg->AdvMemo3->Visible());
}

struct CommandCase {
  const char* button;
  std::string bytes;
};

// Chunks are cleared before each click, so sent() holds only that button's bytes: a 0x03 byte,
// then for all but Break a command and a line feed.
TEST_F(BasicDlgTest, EachConsoleButtonSendsItsCommandOnce) {
  const CommandCase cases[] = {
      {"BitBtnList", "\x03list\n"},         {"BitBtn1", "\x03listflash\n"},
      {"BitBtnRun", "\x03run\n"},           {"BitBtnBreak", "\x03"},
      {"BitBtnRAMtoFLASH", "\x03saveprogram\n"}, {"BitBtnFLASHtoRAM", "\x03loadprogram\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    board.clear_chunks();
    dlg->find_as<Button>(c.button)->UserClick();
    EXPECT_EQ(board.sent(), c.bytes);
  }
}

// Enter (key 13) sends like the button. Each command goes as code page 1252 with a line feed, the
// box keeps the last text, and the history lists the newest first.
TEST_F(BasicDlgTest, TheCommandLineSendsItsTextInCp1252AndKeepsAHistory) {
  dlg->LUCombo1->UserType("print 1");
  dlg->LUCombo1->UserKeyPress(13);
  dlg->LUCombo1->UserType("x = \"\xC3\xA9\"");
  dlg->BitBtnsendCommand->UserClick();
  EXPECT_EQ(board.sent(), "print 1\nx = \"\xE9\"\n");
  EXPECT_EQ(dlg->LUCombo1->Text(), "x = \"\xC3\xA9\"");
  EXPECT_EQ(dlg->LUCombo1->Items(), (Lines{"x = \"\xC3\xA9\"", "print 1"}));
}

// The reader starts with the link but polls only while the window is shown. Hiding pauses it and
// closing stops it, and showing again restarts it. Waiting for two more reads makes sure the
// queued output has been read before the 10 ms timer tick drains it.
TEST_F(BasicDlgTest, TheReaderPollsWhileShownAndIsStoppedByAClose) {
  EXPECT_TRUE(link.ReaderStarted());
  EXPECT_FALSE(link.ReaderActive());
  dlg->Show();
  EXPECT_TRUE(link.ReaderActive());
  const int before = board.reads();
  board.queue_output("AB\r\nC");
  board.wait_for_reads(before + 2);
  ui.advance_ms(10);
  EXPECT_EQ(dlg->AdvMemo2->Lines(), (Lines{"AB", "C"}));

  dlg->Hide();
  EXPECT_FALSE(link.ReaderActive());
  dlg->Show();
  dlg->UserClose();
  EXPECT_FALSE(dlg->Visible());
  EXPECT_FALSE(link.ReaderStarted());
  EXPECT_FALSE(link.ReaderActive());
  dlg->Show();
  EXPECT_TRUE(link.ReaderStarted());
  EXPECT_TRUE(link.ReaderActive());
}

// The first tick takes 255 of the 300 bytes and the second the other 45. The drain message takes
// all 601 bytes at once, and the final line feed opens an empty line.
TEST_F(BasicDlgTest, TheTimerDrains255BytesATickAndTheMessageEverything) {
  push_to_ring(std::string(300, 'x'));
  ui.advance_ms(10);
  EXPECT_EQ(dlg->AdvMemo2->Lines(), Lines{std::string(255, 'x')});
  ui.advance_ms(10);
  EXPECT_EQ(dlg->AdvMemo2->Lines(), Lines{std::string(300, 'x')});

  push_to_ring(std::string(600, 'y') + "\n");
  dlg->Dispatch(basic::WM_CONSOLEDRAIN, 0, 0);
  EXPECT_EQ(dlg->AdvMemo2->Lines(), (Lines{std::string(300, 'x') + std::string(600, 'y'), ""}));
  EXPECT_EQ(link.ring().RingCount(), 0);
}

// One byte more than the ring holds sets the overflow flag, which the next tick shows. Clear
// monitor hides the label and empties both the console and the ring.
TEST_F(BasicDlgTest, AFullRingShowsRxOverrunUntilClearMonitor) {
  push_to_ring(std::string(basic::kRingSize + 1, 'o'));
  ui.advance_ms(10);
  EXPECT_TRUE(dlg->LabelRXOverrun->Visible());
  dlg->BitBtnClearMonitor->UserClick();
  EXPECT_FALSE(dlg->LabelRXOverrun->Visible());
  EXPECT_EQ(dlg->AdvMemo2->Lines(), Lines{""});
  EXPECT_EQ(link.ring().RingCount(), 0);
}

// Const lines are dropped and their names replaced by the value. The rest is numbered from 1,
// after a 0x03 byte and "new", with an empty line at the end, and the editor keeps its text. A
// const with no value sends nothing and shows one box quoting that line.
TEST_F(BasicDlgTest, WriteRamSendsTheProcessedProgramAndLeavesTheEditor) {
  const Lines program = {"const MAX = -5", "x = MAX", "y = MAX + MAX"};
  dlg->AdvMemo1->SetLines(program);
  dlg->BitBtnSendToRAM->UserClick();
  EXPECT_EQ(board.sent(), "\x03new\n1 x = -5\n2 y = -5 + -5\n\n");
  EXPECT_EQ(dlg->AdvMemo1->Lines(), program);
  EXPECT_TRUE(boxes.boxes().empty());

  board.clear_chunks();
  dlg->AdvMemo1->SetLines({"print C", "const C ="});
  dlg->BitBtnSendToRAM->UserClick();
  EXPECT_TRUE(board.chunks().empty());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("const C ="), std::string::npos);
}

struct LoadRamCase {
  const char* name;
  std::string answer;
  Lines editor;
  const char* box;  // nullptr: none
};

TEST_F(BasicDlgTest, LoadRamListsTheProgramIntoTheEditor) {
  // Each read moves virtual time 1 ms, so the window's waits end; only reads on this thread are
  // answered, so the background reader cannot take the listing.
  ui.clock().set_step_per_read_ns(1000000);
  // The window's own collection gets the listing, not the reader.
  board.answer_reads_only_on(std::this_thread::get_id());
  const LoadRamCase cases[] = {
      {"listing", "> list\r\n10 a = 1\r\n20 print a\r\n> ", {"a = 1", "print a"}, nullptr},
      {"empty RAM", "> list\r\n\r\n> ", {""}, "RAM is empty. No program to load."},
      {"no answer", "", {"kept"}, "The Corvane board did not answer. The editor is unchanged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    dlg->AdvMemo1->SetLines({"kept"});
    const std::string answer = c.answer;
    // The rule reports 300 bytes free for every chunk and queues the case's answer once the list
    // command goes out.
    board.set_free_rule([this, answer](size_t chunk) {
      if (chunk == 59) board.queue_output(answer);  // the list command's first chunk
      return 300;
    });
    dlg->BitBtnLoadFromRAM->UserClick();
    // From a listing, the echo, the line numbers and the prompt are removed. An empty listing or
    // no answer keeps the editor as it was and shows a box, and the reader is active again
    // afterwards.
    EXPECT_EQ(dlg->AdvMemo1->Lines(), c.editor);
    EXPECT_TRUE(link.ReaderActive());
    if (c.box) {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text, c.box);
      EXPECT_EQ(boxes.boxes()[0].caption, "Information");
    } else {
      EXPECT_TRUE(boxes.boxes().empty());
    }
  }
}

// Reads the written file in binary mode so the CR LF ends are checked byte for byte.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file dialog answers with the answer variable, so each click below takes whatever path it
// holds at that moment.
TEST_F(BasicDlgTest, FilesLoadAndWriteAndTheCaptionFollowsTheLoadDialog) {
  testing::TempDir dir;
  const std::string path = dir.file("prog.bas");
  { std::ofstream(path, std::ios::binary) << "10 a\r\n\tb\r\n"; }
  std::string answer = path;
  SetFileDialogAnswerer([&](FileDialog&) { return answer; });

  dlg->BitBtnLoadFromFile->UserClick();
  // Loading turns the tab into four blanks and sets both CurrentFileName and the caption to the
  // path.
  EXPECT_EQ(dlg->AdvMemo1->Lines(), (Lines{"10 a", "    b"}));
  EXPECT_EQ(dlg->CurrentFileName, path);
  EXPECT_EQ(dlg->Caption(), "Corvane Basic Controller " + path);

  dlg->AdvMemo1->SetLines({"x = 1   ", "print x"});
  answer = dir.file("out.bas");
  dlg->BitBtnWriteFile->UserClick();
  // Writing drops trailing blanks and ends lines with CR LF; CurrentFileName changes but the
  // caption does not.
  EXPECT_EQ(file_bytes(answer), "x = 1\r\nprint x\r\n");
  EXPECT_EQ(dlg->CurrentFileName, answer);
  EXPECT_EQ(dlg->Caption(), "Corvane Basic Controller " + path) << "writing keeps the caption";

  answer.clear();  // cancelled: the caption takes the preset name
  dlg->BitBtnLoadFromFile->UserClick();
  // A cancelled load still sets the caption, from the name the dialog was preset with, which is
  // the last written file.
  EXPECT_EQ(dlg->Caption(), "Corvane Basic Controller " + dir.file("out.bas"));

  answer = dir.file("missing.bas");
  dlg->BitBtnLoadFromFile->UserClick();
  // A file that cannot be read shows one box and leaves the name, caption and editor text
  // unchanged.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(dlg->CurrentFileName, dir.file("out.bas"));
  EXPECT_EQ(dlg->Caption(), "Corvane Basic Controller " + dir.file("out.bas"));
  EXPECT_EQ(dlg->AdvMemo1->Lines(), (Lines{"x = 1   ", "print x"}));
}

// Delete line numbers removes leading blanks and the number. Delete comments cuts from the first
// apostrophe, so "print 'x' ' note" keeps only "print ". Delete tabulation empties the blank-only
// line but leaves "print " as it is.
TEST_F(BasicDlgTest, TheContextMenuCleansTheEditorAndCtrlZUndoes) {
  dlg->AdvMemo1->SetLines({"  10 print 'x' ' note", "   "});
  dlg->AdvMemo1->UserType("  10 print 'x' ' note\n   \n20 end");  // an edit before the clean-ups
  dlg->PopupMenu1->UserChoose(dlg->DeleteLinenumber1);
  EXPECT_EQ(dlg->AdvMemo1->Lines(), (Lines{"print 'x' ' note", "   ", "end"}));
  dlg->PopupMenu1->UserChoose(dlg->Deleteallcomments1);
  EXPECT_EQ(dlg->AdvMemo1->Lines(), (Lines{"print ", "   ", "end"}));
  dlg->PopupMenu1->UserChoose(dlg->DeleteTabulation1);
  EXPECT_EQ(dlg->AdvMemo1->Lines(), (Lines{"print ", "", "end"}));
  dlg->AdvMemo1->UserType("print 2");
  ASSERT_EQ(dlg->AdvMemo1->Lines(), Lines{"print 2"});

  // Ctrl+Z takes back the typing, each clean-up and the edit before them,
  // newest first; the text the program set is where undo stops.
  const Lines back[] = {{"print ", "", "end"},
                        {"print ", "   ", "end"},
                        {"print 'x' ' note", "   ", "end"},
                        {"  10 print 'x' ' note", "   ", "20 end"},
                        {"  10 print 'x' ' note", "   "},
                        {"  10 print 'x' ' note", "   "}};
  for (const Lines& lines : back) {
    // Key 90 with Ctrl is Ctrl+Z; the last two steps are equal because undo goes no further back
    // than the text set by SetLines.
    dlg->AdvMemo1->UserKeyDown(90, kCtrl);
    EXPECT_EQ(dlg->AdvMemo1->Lines(), lines);
  }
  dlg->PopupMenu1->UserChoose(dlg->Deleteallcomments1);
  dlg->PopupMenu1->UserChoose(dlg->Undo1);  // the menu's Undo as Ctrl+Z
  // After one more clean-up, the menu's Undo takes it back just as Ctrl+Z would.
  EXPECT_EQ(dlg->AdvMemo1->Lines(), back[5]);
}

}  // namespace
}  // namespace crvn::forms

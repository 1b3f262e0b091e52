// TBasicDlg, "Corvane Basic controller": the window of the board's BASIC
// interpreter. Its upper half is the program editor (colouring, completion
// templates, parameter hints) with the buttons that load a program from a
// file or from the board's RAM, write it to a file or into RAM, copy
// between RAM and FLASH, run and break; its lower half is the console (what
// the interpreter prints) with a command line that keeps a history.
//
// The window reaches the board only through the console link: what it
// sends goes through SendConsoleBytes, what it shows comes out of the ring
// that the link's reader fills while the window is shown, except the
// listing "Load RAM" collects itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "forms/basic/console_link.h"
#include "forms/basic/console_memo.h"
#include "forms/controls/basic_controls.h"
#include "forms/controls/combos.h"
#include "forms/controls/file_dialog.h"
#include "forms/controls/form.h"
#include "forms/controls/memo.h"
#include "forms/controls/menu.h"
#include "forms/controls/timer.h"

namespace crvn::forms {

class TBasicDlg : public Form {
 public:
  // Builds the window on the process's console link (tests pass their own).
  explicit TBasicDlg(basic::ConsoleLink& link = basic::console_link());
  ~TBasicDlg() override;

  // WM_CONSOLEDRAIN drains every byte held; other messages are ignored.
  void Dispatch(uint32_t msg, intptr_t wparam, intptr_t lparam) override;

  // Components, in declaration order.
  PopupMenu* PopupMenu1;
  MenuItem* Undo1;
  MenuItem* DeleteLinenumber1;
  Timer* Timer1;
  FileDialog* SaveDialog1;
  FileDialog* OpenDialog1;
  MenuItem* Deleteallcomments1;
  MenuItem* DeleteTabulation1;
  Panel* Panel1;
  Splitter* Splitter1;
  Panel* Panel2;
  Panel* Panel3;
  Memo* AdvMemo2;
  Button* BitBtnClearMonitor;
  Button* BitBtnList;
  Button* BitBtn1;
  Button* BitBtnsendCommand;
  Button* BitBtnLoadFromFile;
  Button* BitBtnLoadFromRAM;
  Button* BitBtnFLASHtoRAM;
  Button* BitBtnWriteFile;
  Button* BitBtnSendToRAM;
  Button* BitBtnRAMtoFLASH;
  Button* BitBtnRun;
  Button* BitBtnBreak;
  CodeMemo* AdvMemo1;
  HistoryCombo* LUCombo1;
  Label* LabelRXOverrun;
  Memo* AdvMemo3;
  Label* Label1;

  // The file last loaded into or written from the editor.
  std::string CurrentFileName;

 private:
  void build_program_half();
  void build_console_half();
  void setup_editor();
  void FormCreate();
  void FormShow();
  void FormHide();
  void FormClose(CloseAction& action);
  void FormDestroy();
  void Timer1Timer();
  void BitBtnClearMonitorClick();
  void send_text(const std::string& bytes);
  void BitBtnsendCommandClick();
  void LUCombo1KeyPress(char32_t& key);
  void BitBtnSendToRAMClick();
  void EnvoyerMemoAMemoire(Memo& memo);
  void BitBtnLoadFromRAMClick();
  void BitBtnLoadFromFileClick();
  void BitBtnWriteFileClick();
  void AdvMemo1KeyDown(uint16_t& key, uint32_t shift);
  void clean_editor(void (*cleanup)(std::vector<std::string>&));
  void update_overrun_label();

  basic::ConsoleLink& link_;
  std::unique_ptr<basic::MemoConsoleLines> console_;  // over AdvMemo2
  bool destroyed_ = false;
};

}  // namespace crvn::forms

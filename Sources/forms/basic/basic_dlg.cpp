// TBasicDlg: its components, their layout and its event handlers.
#include "forms/basic/basic_dlg.h"

#include <vector>

#include "forms/basic/bas_file.h"
#include "forms/basic/basic_language.h"
#include "forms/basic/basic_syntax.h"
#include "forms/basic/command_history.h"
#include "forms/basic/console_drain.h"
#include "forms/basic/editor_cleanups.h"
#include "forms/basic/program_message.h"
#include "forms/basic/ram_listing.h"
#include "forms/support/cp1252.h"
#include "platform/ui_port.h"

namespace crvn::forms {

namespace {

using namespace basic;

// kFileCaption ends with a blank because the opened file's name is appended to it.
constexpr char kCaption[] = "Corvane Basic controller";
constexpr char kFileCaption[] = "Corvane Basic Controller ";
constexpr char kEmptyRam[] = "RAM is empty. No program to load.";
constexpr char kNoAnswer[] = "The Corvane board did not answer. The editor is unchanged.";
constexpr char kNoValue[] = "Constant without value, nothing was sent:\n";
constexpr char kTooLarge[] = "The constants make the program too large, nothing was sent.";

// Used by both the program editor and the console memo.
const Font kCodeFont{"Courier New", 10};
const Color kSkyBlue = Rgb(0xA6, 0xCA, 0xF0);

// The console command buttons: each sends its bytes once.
struct ConsoleCommand {
  Button* TBasicDlg::*button;
  const char* name;
  const char* caption;
  const char* hint;
  const char* bytes;  // 0x03 first: a running program stops
};

// All six buttons get their click handlers from this table in build_console_half. BitBtnList and
// BitBtn1 take only their hints from here, because build_console_half spells out their captions.
const ConsoleCommand kCommands[] = {
    {&TBasicDlg::BitBtnList, "BitBtnList", "List RAM", "List the content of the Corvane RAM", "\x03list\n"},
    {&TBasicDlg::BitBtn1, "BitBtn1", "List FLASH", "List the content of the Corvane FLASH", "\x03listflash\n"},
    {&TBasicDlg::BitBtnRun, "BitBtnRun", "Run", "Run the program from the Corvane RAM", "\x03run\n"},
    {&TBasicDlg::BitBtnBreak, "BitBtnBreak", "Break", "Break runing", "\x03"},
    {&TBasicDlg::BitBtnRAMtoFLASH, "BitBtnRAMtoFLASH", "Write FLASH from RAM",
     "Save the content of the Corvane RAM to the Corvane FLASH", "\x03saveprogram\n"},
    {&TBasicDlg::BitBtnFLASHtoRAM, "BitBtnFLASHtoRAM", "Load FLASH",
     "Copy the content of the FLASM memory into the RAM memory", "\x03loadprogram\n"},
};

// Linear search by member pointer. A pointer not in the table falls back to the first entry, so
// that button would get "List RAM"'s name, caption and hint.
const ConsoleCommand& command_of(Button* TBasicDlg::*button) {
  for (const auto& c : kCommands)
    if (c.button == button) return c;
  return kCommands[0];
}

// A hint is set and shown only when it is non-null and non-empty. BitBtnClearMonitor and
// BitBtnsendCommand are built with none.
Button* make_button(Control* parent, const char* name, const char* caption, const char* hint, int left, int top,
                    int width, int height) {
  Button* b = parent->add<Button>(name, caption);
  b->SetBounds(left, top, width, height);
  if (hint && *hint) {
    b->SetHint(hint);
    b->SetShowHint(true);
  }
  return b;
}

// kPlain, and any class the switch does not name, maps to TokenKind::Plain.
TokenKind kind_of(TokenClass c) {
  switch (c) {
    case TokenClass::kComment: return TokenKind::Comment;
    case TokenClass::kNumber: return TokenKind::Number;
    case TokenClass::kKeyword: return TokenKind::Keyword;
    case TokenClass::kString: return TokenKind::String;
    case TokenClass::kSymbol: return TokenKind::Symbol;
    case TokenClass::kPlain: break;
  }
  return TokenKind::Plain;
}

// rgb is packed as 0xRRGGBB: 0xA6CAF0 gives Rgb(0xA6, 0xCA, 0xF0).
Color color_of(uint32_t rgb) { return Rgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

// The UTF-8 text is converted to CP1252 before it reaches the box, which always has an OK button
// plus the given icon.
void message(const std::string& text, const char* caption, uint32_t icon) {
  platform::ui().message_box(Utf8ToCp1252(text), caption, platform::kMbOk | icon);
}

}  // namespace

// Order matters here. The panels exist before the two halves are built. AdvMemo1 exists before
// setup_editor configures it, and AdvMemo2 exists before console_ wraps it. FormCreate runs last
// because it fills both memos and starts the console reader.
TBasicDlg::TBasicDlg(ConsoleLink& link) : Form("TBasicDlg", "BasicDlg"), link_(link) {
  SetCaption(kCaption);
  SetBounds(652, 220, 830, 583);
  PopupMenu1 = add<PopupMenu>("PopupMenu1");
  Undo1 = PopupMenu1->AddItem("Undo1", "Undo                                    (Ctrl+Z)");
  DeleteLinenumber1 = PopupMenu1->AddItem("DeleteLinenumber1", "Delete Line number");
  Timer1 = add<Timer>("Timer1", 10, true);
  SaveDialog1 = add<FileDialog>("SaveDialog1", FileDialogKind::Save);
  SaveDialog1->SetOverwritePrompt(true);
  SaveDialog1->SetDefaultExt("bas");
  SaveDialog1->SetFilter("Basic language files|*.bas");
  OpenDialog1 = add<FileDialog>("OpenDialog1", FileDialogKind::Open);
  OpenDialog1->SetDefaultExt("bas");
  OpenDialog1->SetFilter("Basic Language files|*.bas");
  Deleteallcomments1 = PopupMenu1->AddItem("Deleteallcomments1", "Delete all comments");
  DeleteTabulation1 = PopupMenu1->AddItem("DeleteTabulation1", "Delete Tabulation");

  Panel1 = add<Panel>("Panel1");
  Panel1->SetBounds(8, 8, 814, 567);
  Panel1->SetAnchors(true, true, true, true);
  Panel3 = Panel1->add<Panel>("Panel3");
  Panel3->SetHeight(296);
  Panel3->SetAlign(Align::Top);
  // Panel3 and the splitter are both aligned to the top, and Panel2 takes the rest, so dragging
  // the splitter resizes the editor half against the console half.
  Splitter1 = Panel1->add<Splitter>("Splitter1");
  Splitter1->SetHeight(4);
  Splitter1->SetAlign(Align::Top);
  Splitter1->SetMinSize(200);
  Panel2 = Panel1->add<Panel>("Panel2");
  Panel2->SetAlign(Align::Client);
  build_program_half();
  build_console_half();
  // AdvMemo3 is a hidden scratch memo. BitBtnSendToRAMClick rewrites a copy of the editor there,
  // so the editor's own lines are never changed by preprocessing.
  AdvMemo3 = add<Memo>("AdvMemo3");
  AdvMemo3->SetVisible(false);
  AdvMemo3->OnKeyDown = [this](Control&, uint16_t& key, uint32_t shift) { AdvMemo1KeyDown(key, shift); };
  Label1 = add<Label>("Label1", "Label1");
  Label1->SetVisible(false);
  setup_editor();
  console_ = std::make_unique<MemoConsoleLines>(*AdvMemo2);

  OnShow = [this](Control&) { FormShow(); };
  OnHide = [this](Control&) { FormHide(); };
  OnClose = [this](Control&, CloseAction& action) { FormClose(action); };
  Timer1->OnTimer = [this](Control&) { Timer1Timer(); };
  FormCreate();
}

// FormDestroy's destroyed_ flag makes a second call do nothing.
TBasicDlg::~TBasicDlg() { FormDestroy(); }

void TBasicDlg::build_program_half() {
  struct Row {
    Button* TBasicDlg::*button;
    const char* name;
    const char* caption;
    const char* hint;
    int width;
  };
  // A row with a null name is a console command button: its name, caption and hint come from
  // kCommands, and its click is wired in build_console_half. Widths set the spacing: x is 8, then
  // 104, then 200, each step being the width plus 6.
  const Row rows[] = {
      {&TBasicDlg::BitBtnLoadFromFile, "BitBtnLoadFromFile", "Load file", "Load Basic file into the editor", 90},
      {&TBasicDlg::BitBtnLoadFromRAM, "BitBtnLoadFromRAM", "Load RAM", "Load Corvane RAM content into the editor", 90},
      {&TBasicDlg::BitBtnFLASHtoRAM, nullptr, nullptr, nullptr, 90},
      {&TBasicDlg::BitBtnWriteFile, "BitBtnWriteFile", "Write File", "Write the editor content to a file", 90},
      {&TBasicDlg::BitBtnSendToRAM, "BitBtnSendToRAM", "Write RAM", "Send the editor content to the Corvane RAM", 90},
      {&TBasicDlg::BitBtnRAMtoFLASH, nullptr, nullptr, nullptr, 140},
      {&TBasicDlg::BitBtnRun, nullptr, nullptr, nullptr, 80},
      {&TBasicDlg::BitBtnBreak, nullptr, nullptr, nullptr, 80},
  };
  int x = 8;
  for (const Row& r : rows) {
    if (r.name) {
      this->*r.button = make_button(Panel3, r.name, r.caption, r.hint, x, 12, r.width, 37);
    } else {
      const ConsoleCommand& c = command_of(r.button);
      this->*r.button = make_button(Panel3, c.name, c.caption, c.hint, x, 12, r.width, 37);
    }
    x += r.width + 6;
  }
  // The editor starts at 55, just below the buttons, which span 12 to 49.
  AdvMemo1 = Panel3->add<CodeMemo>("AdvMemo1");
  AdvMemo1->SetBounds(8, 55, 795, 235);
  AdvMemo1->SetAnchors(true, true, true, true);

  BitBtnLoadFromFile->OnClick = [this](Control&) { BitBtnLoadFromFileClick(); };
  BitBtnLoadFromRAM->OnClick = [this](Control&) { BitBtnLoadFromRAMClick(); };
  BitBtnWriteFile->OnClick = [this](Control&) { BitBtnWriteFileClick(); };
  BitBtnSendToRAM->OnClick = [this](Control&) { BitBtnSendToRAMClick(); };
}

void TBasicDlg::build_console_half() {
  BitBtnClearMonitor = make_button(Panel2, "BitBtnClearMonitor", "Clear monitor", nullptr, 8, 4, 82, 31);
  BitBtnList = make_button(Panel2, "BitBtnList", "List RAM", command_of(&TBasicDlg::BitBtnList).hint, 94, 4, 76, 31);
  BitBtn1 = make_button(Panel2, "BitBtn1", "List FLASH", command_of(&TBasicDlg::BitBtn1).hint, 174, 4, 78, 31);
  LUCombo1 = Panel2->add<HistoryCombo>("LUCombo1");
  LUCombo1->SetBounds(256, 9, 409, 21);
  LUCombo1->SetAnchors(true, true, true, false);
  LUCombo1->SetMaxHistory(int(kHistoryMax));
  LUCombo1->SetDropDownCount(kHistoryDropDownLines);
  BitBtnsendCommand = make_button(Panel2, "BitBtnsendCommand", "Send command", nullptr, 673, 4, 123, 31);
  BitBtnsendCommand->SetAnchors(false, true, true, false);
  AdvMemo2 = Panel2->add<Memo>("AdvMemo2");
  AdvMemo2->SetBounds(24, 42, 777, 208);
  AdvMemo2->SetAnchors(true, true, true, true);
  AdvMemo2->SetFont(kCodeFont);
  AdvMemo2->SetReadOnly(true);
  AdvMemo2->SetScrollBars(ScrollBars::Both);
  AdvMemo2->SetWordWrap(false);
  LabelRXOverrun = Panel2->add<Label>("LabelRXOverrun", "RX Overrun");
  LabelRXOverrun->SetBounds(24, 251, 70, 13);
  LabelRXOverrun->SetAnchors(true, false, false, true);
  Font f;
  f.bold = true;
  f.color = kClRed;
  LabelRXOverrun->SetFont(f);
  LabelRXOverrun->SetColor(kSkyBlue);
  LabelRXOverrun->SetTransparent(false);
  LabelRXOverrun->SetVisible(false);

  // Each lambda holds its own copy of the bytes. The loop relies on build_program_half having
  // already created BitBtnRun, BitBtnBreak and the FLASH buttons.
  for (const ConsoleCommand& c : kCommands) {
    const std::string bytes = c.bytes;
    (this->*c.button)->OnClick = [this, bytes](Control&) { send_text(bytes); };
  }
  BitBtnClearMonitor->OnClick = [this](Control&) { BitBtnClearMonitorClick(); };
  BitBtnsendCommand->OnClick = [this](Control&) { BitBtnsendCommandClick(); };
  LUCombo1->OnKeyPress = [this](Control&, char32_t& key) { LUCombo1KeyPress(key); };
}

// The tokenizer's int state carries a block comment across lines. It is 1 when a line ends inside
// a block comment, and the next line is then tokenized as already inside one.
void TBasicDlg::setup_editor() {
  AdvMemo1->SetFont(kCodeFont);
  AdvMemo1->SetGutterDigits(4);
  AdvMemo1->SetTabSize(kEditorTabSize);
  AdvMemo1->SetUndoLimit(100);
  AdvMemo1->SetScrollBars(ScrollBars::Both);
  AdvMemo1->SetWordWrap(false);
  AdvMemo1->SetAutoCompletion(true);
  AdvMemo1->SetPopupMenu(PopupMenu1);
  AdvMemo1->SetTokenizer([](const std::string& line, int& state) {
    const TokenisedLine t = TokeniseBasicLine(line, state != 0);
    state = t.in_block_comment ? 1 : 0;
    std::vector<forms::Token> out;
    out.reserve(t.tokens.size());
    for (const basic::Token& tok : t.tokens) out.push_back({int(tok.start), int(tok.length), kind_of(tok.kind)});
    return out;
  });
  // Only these five classes get a format; plain text keeps the editor's default look.
  for (TokenClass c : {TokenClass::kComment, TokenClass::kNumber, TokenClass::kKeyword, TokenClass::kString,
                       TokenClass::kSymbol}) {
    const TokenStyle s = StyleOf(c);
    TokenFormat f;
    f.color = color_of(s.rgb);
    f.bold = s.bold;
    f.italic = s.italic;
    AdvMemo1->SetFormat(kind_of(c), f);
  }
  // Each hint is keyed by the text before its '('. For "abc(x)" the key is "abc"; a hint without
  // '(' is keyed by its whole text, because find gives npos and substr then takes everything.
  std::vector<ParameterHint> hints;
  for (std::string_view h : basic::ParameterHints()) {
    hints.push_back({std::string(h.substr(0, h.find('('))), std::string(h)});
  }
  AdvMemo1->SetParameterHints(std::move(hints));
  AdvMemo1->OnKeyDown = [this](Control&, uint16_t& key, uint32_t shift) { AdvMemo1KeyDown(key, shift); };
  Undo1->OnClick = [this](Control&) { AdvMemo1->Undo(); };
  DeleteLinenumber1->OnClick = [this](Control&) { clean_editor(DeleteLineNumbers); };
  Deleteallcomments1->OnClick = [this](Control&) { clean_editor(DeleteAllComments); };
  DeleteTabulation1->OnClick = [this](Control&) { clean_editor(DeleteTabulation); };
}

void TBasicDlg::FormCreate() {
  // The console memo always starts with at least one line.
  if (AdvMemo2->Lines().empty()) AdvMemo2->AddLine("");
  std::vector<CompletionTemplate> templates;
  for (std::string_view t : CompletionTemplates()) templates.push_back({std::string(t), std::string(t), {}});
  AdvMemo1->SetTemplates(std::move(templates));
  link_.StartConsoleReader();
}

// FormClose stops the reader, so showing the form again restarts it before activating it.
void TBasicDlg::FormShow() {
  if (!link_.ReaderStarted()) link_.StartConsoleReader();
  link_.SetReaderActive(true);
}

void TBasicDlg::FormHide() { link_.SetReaderActive(false); }

// Closing only hides the form; the reader is stopped and FormShow brings it back.
void TBasicDlg::FormClose(CloseAction& action) {
  link_.StopConsoleReader();
  action = CloseAction::Hide;
}

void TBasicDlg::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  link_.SetReaderActive(false);
  link_.StopConsoleReader();
}

// Checked after every timer tick and after a clear, so the label follows the ring's overflow
// state.
void TBasicDlg::update_overrun_label() { LabelRXOverrun->SetVisible(link_.ring().RingOverflow()); }

void TBasicDlg::Timer1Timer() {
  DrainTick(link_, *console_);
  update_overrun_label();
}

// Only WM_CONSOLEDRAIN is handled: it drains everything pending, where a timer tick does one
// DrainTick step. Other messages are ignored.
void TBasicDlg::Dispatch(uint32_t msg, intptr_t, intptr_t) {
  if (msg == WM_CONSOLEDRAIN) DrainAll(link_, *console_);
}

void TBasicDlg::BitBtnClearMonitorClick() {
  ResetConsole(link_, *console_);
  update_overrun_label();
}

void TBasicDlg::send_text(const std::string& bytes) {
  link_.SendConsoleBytes(int32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
}

// The board gets the line in CP1252 with an LF appended, while the history keeps the UTF-8 text.
// The text is set again after AddHistory so it stays in the box.
void TBasicDlg::BitBtnsendCommandClick() {
  const std::string line = LUCombo1->Text();
  send_text(Utf8ToCp1252(line) + "\n");
  LUCombo1->AddHistory(line);
  LUCombo1->SetText(line);  // the command line keeps its text
}

// Enter (13) is consumed by setting key to 0, so the combo does not handle it as well, and then
// the command is sent.
void TBasicDlg::LUCombo1KeyPress(char32_t& key) {
  if (key != 13) return;
  key = 0;
  BitBtnsendCommandClick();
}

void TBasicDlg::BitBtnSendToRAMClick() {
  AdvMemo3->SetLines(AdvMemo1->Lines());
  const PreprocessResult p = PreprocessConstants(AdvMemo3->Lines());
  if (!p.ok) {
    // Nothing is sent on failure. The user sees either the too-large message or kNoValue followed
    // by the offending line.
    message(p.too_large ? std::string(kTooLarge) : kNoValue + p.bad_line, "Error", platform::kMbIconError);
    return;
  }
  AdvMemo3->SetLines(p.lines);
  EnvoyerMemoAMemoire(*AdvMemo3);
}

void TBasicDlg::EnvoyerMemoAMemoire(Memo& memo) { send_text(BuildProgramMessage(memo.Lines())); }

// The console reader is paused while the listing is collected, and it is switched back on in both
// outcomes. An empty answer means the board did not reply, and the editor is left unchanged.
void TBasicDlg::BitBtnLoadFromRAMClick() {
  link_.SetReaderActive(false);
  const std::vector<uint8_t> answer = CollectRamListing(link_);
  if (answer.empty()) {
    link_.SetReaderActive(true);
    message(kNoAnswer, "Information", platform::kMbIconInformation);
    return;
  }
  const std::vector<std::string> program = ListingToProgram(answer);
  AdvMemo1->SetLines(program);
  link_.SetReaderActive(true);
  if (IsEmptyRamListing(program)) message(kEmptyRam, "Information", platform::kMbIconInformation);
}

void TBasicDlg::BitBtnLoadFromFileClick() {
  OpenDialog1->SetFileName(CurrentFileName);
  if (OpenDialog1->Execute()) {
    std::vector<std::string> lines;
    const BasFileResult r = LoadBasFile(OpenDialog1->FileName(), lines);
    if (!r.ok) {
      message(r.error, "Error", platform::kMbIconError);
      return;
    }
    AdvMemo1->SetLines(std::move(lines));
    CurrentFileName = OpenDialog1->FileName();
  }
  // The caption is updated even when the dialog is cancelled, using whatever file name the dialog
  // holds.
  SetCaption(kFileCaption + OpenDialog1->FileName());
}

void TBasicDlg::BitBtnWriteFileClick() {
  SaveDialog1->SetFileName(CurrentFileName);
  if (!SaveDialog1->Execute()) return;
  const BasFileResult r = SaveBasFile(SaveDialog1->FileName(), AdvMemo1->Lines());
  if (!r.ok) {
    message(r.error, "Error", platform::kMbIconError);
    return;
  }
  // The remembered file name changes only after a successful save.
  CurrentFileName = SaveDialog1->FileName();
}

void TBasicDlg::AdvMemo1KeyDown(uint16_t& key, uint32_t shift) {
  // Ctrl with key 90 or 122 is taken as Ctrl+Z.
  if ((shift & kCtrl) && (key == 90 || key == 122)) {
    AdvMemo1->Undo();
    key = 0;  // the editor does not undo a second time
  }
}

// The cleanup works on a copy of the lines, which is then put back through EditLines, so the
// change stays undoable.
void TBasicDlg::clean_editor(void (*cleanup)(std::vector<std::string>&)) {
  std::vector<std::string> lines = AdvMemo1->Lines();
  cleanup(lines);
  AdvMemo1->EditLines(std::move(lines));  // Ctrl+Z takes it back
}

}  // namespace crvn::forms

// The user-EEPROM editor's window model: grids, refresh, edits, name
// copies and the *.UsrPrm save and load.
#include "forms/eeprom/user_eeprom_form.h"

#include <algorithm>
#include <vector>

#include "forms/board_api.h"
#include "forms/controls/basic_controls.h"
#include "forms/controls/file_dialog.h"
#include "forms/controls/page_control.h"
#include "forms/controls/string_grid.h"
#include "forms/controls/timer.h"
#include "forms/support/cp1252.h"
#include "forms/support/lenient_number.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/ui_port.h"

namespace crvn::forms {
namespace {

// This text serves both as the window caption and as the title of every message box.
constexpr const char kCaption[] = "Mémoire sauvegardée Utilisateur";
constexpr const char kFilter[] = "Corvane User parameters files|*.UsrPrm";
// Each board read covers at most this many bytes.
constexpr int kReadChunk = 60;
constexpr int kWriteTimeoutMs = 1000;

struct TabSpec {
  const char* sheet;
  const char* caption;
  const char* grid;
};
// These are in kEepromViews order, so entry v, grids_[v] and the tab at index v all belong to the
// same view.
constexpr TabSpec kTabs[4] = {
    {"TabSheet8bits", "8 bits", "AdvStringGrid8bits"},
    {"TabSheet16bits", "16 bits", "AdvStringGrid16bits"},
    {"TabSheet1", "32 bits", "AdvStringGrid32bits"},
    {"TabSheetReal", "Réel", "AdvStringGridReal"},
};

// The offset is relative to the user window. The board's result is returned unchanged, and callers
// treat 1 as success.
int WriteBytes(int offset, const std::vector<uint8_t>& bytes) {
  return board().WriteEEPROM(kUserEepromBase + offset, static_cast<int32_t>(bytes.size()), bytes.data(), 1,
                             kWriteTimeoutMs);
}

// At most 20 offsets are listed. For example, 25 failures give 20 numbers followed by ", ...".
std::string OffsetList(const std::vector<int>& offsets) {
  std::string out;
  for (size_t i = 0; i < offsets.size() && i < 20; ++i) out += (i ? ", " : "") + std::to_string(offsets[i]);
  if (offsets.size() > 20) out += ", ...";
  return out;
}

}  // namespace

// A last_tab_index_ of 999 matches no page, so the first tick sees a tab change and rewrites every
// row in view. Closing only hides the form. Hiding stops the timer, and showing restarts it with a
// full rewrite.
TFormUserEEPROM::TFormUserEEPROM() : Form("TFormUserEEPROM", "FormUserEEPROM") {
  BuildControls();
  // Creation: grids and timer. The value cells stay empty until the first
  // refresh reads the rows in view, also when no board answers now.
  last_tab_index_ = 999;
  RefreshPeriod = kDesignRefreshMs;
  for (EepromView view : kEepromViews) SetUpGrid(view);
  TimerRefresh->SetEnabled(true);

  OnShow = [this](Control&) {
    TimerRefresh->SetEnabled(true);
    last_tab_index_ = 999;
  };
  OnHide = [this](Control&) { TimerRefresh->SetEnabled(false); };
  OnClose = [](Control&, CloseAction& action) { action = CloseAction::Hide; };
}

// The timer is stopped before the controls go.
TFormUserEEPROM::~TFormUserEEPROM() { TimerRefresh->SetEnabled(false); }

void TFormUserEEPROM::BuildControls() {
  SetCaption(kCaption);
  SetBounds(1323, 159, 596, 432);

  // The undo component goes first: children are destroyed last first, and
  // the grids tell it when they go.
  undo_ = add<GridUndoRedo>("AdvGridUndoRedo1");
  undo_->SetMaxLevel(10);
  pages_ = add<PageControl>("PageControl");
  pages_->SetBounds(8, 8, 577, 377);
  pages_->SetAnchors(true, true, true, true);
  // Each grid starts with 5 rows; SetUpGrid then gives it the view's full row count.
  for (int v = 0; v < 4; ++v) {
    TabSheet* sheet = pages_->AddPage(kTabs[v].sheet, kTabs[v].caption);
    StringGrid* grid = sheet->add<StringGrid>(kTabs[v].grid, ShapeOf(kEepromViews[v]).columns, 5);
    grid->SetBounds(8, 8, 553, 329);
    grid->SetAnchors(true, true, true, true);
    GridOptions options = grid->Options();
    options.editing = true;
    options.range_select = true;
    options.col_sizing = true;
    options.lines = true;
    options.draw_focus = true;
    options.scroll_h = options.scroll_v = true;
    grid->SetOptions(options);
    grid->SetUndoRedo(undo_);
    const EepromView view = kEepromViews[v];
    // The callback carries its view, so EditingDone knows which grid and byte layout the edit
    // belongs to.
    grid->OnEditCellDone = [this, view](Control&, int col, int row) { EditingDone(view, col, row); };
    grids_[v] = grid;
  }
  pages_->SetActivePageIndex(0);

  struct ButtonSpec {
    const char* name;
    const char* caption;
    int left, width;
    ButtonGlyph glyph;
  };
  const ButtonSpec buttons[] = {
      {"BitBtnSauverFichier", "Sauver Fichier", 264, 112, ButtonGlyph::None},
      {"BitBtnChargerFichier", "Charger Fichier", 384, 112, ButtonGlyph::None},
      {"BitBtn1", "Fermer", 512, 75, ButtonGlyph::Close},
  };
  for (const ButtonSpec& spec : buttons) {
    Button* b = add<Button>(spec.name, spec.caption);
    b->SetBounds(spec.left, 400, spec.width, 25);
    b->SetGlyph(spec.glyph);
    b->SetAnchors(false, false, true, true);
  }
  find_as<Button>("BitBtn1")->OnClick = [this](Control&) { Close(); };
  find_as<Button>("BitBtnSauverFichier")->OnClick = [this](Control&) { BitBtnSauverFichierClick(); };
  find_as<Button>("BitBtnChargerFichier")->OnClick = [this](Control&) { BitBtnChargerFichierClick(); };

  // The timer is created disabled with the design period. The constructor enables it only after
  // every grid is set up.
  TimerRefresh = add<Timer>("TimerRefresh", kDesignRefreshMs, false);
  TimerRefresh->OnTimer = [this](Control&) { TimerRefreshTimer(); };

  open_dialog_ = add<FileDialog>("OpenDialog1", FileDialogKind::Open);
  save_dialog_ = add<FileDialog>("SaveDialog1", FileDialogKind::Save);
  for (FileDialog* d : {open_dialog_, save_dialog_}) {
    d->SetFilter(kFilter);
    d->SetDefaultExt("UsrPrm");
  }
}

// Row 0 holds the titles and column 0 the indexes. Row i + 1 shows value i, which starts at byte i
// × value_bytes.
void TFormUserEEPROM::SetUpGrid(EepromView view) {
  const EepromViewShape& shape = ShapeOf(view);
  StringGrid* grid = Grid(view);
  grid->SetColCount(shape.columns);
  grid->SetRowCount(shape.values + 1);
  grid->SetFixedRows(1);
  grid->SetFixedCols(1);
  for (int c = 0; c < shape.columns; ++c) {
    grid->SetColWidth(c, shape.widths[c]);
    grid->SetCell(c, 0, shape.titles[c]);
  }
  for (int i = 0; i < shape.values; ++i) grid->SetCell(0, i + 1, std::to_string(i));
}

// Both the stored period and the running timer's interval change.
void TFormUserEEPROM::SetRefreshPeriod(int32_t period_ms) {
  RefreshPeriod = period_ms;
  TimerRefresh->SetInterval(period_ms);
}

// The byte at from lands at destination[0]. For example, from 8 to 130 reads 8–67, 68–127 and
// 128–129. The result is 0 for an empty range or at the first chunk that fails, and bytes from
// earlier chunks stay in destination.
int TFormUserEEPROM::ReadEEPROMWindow(int from, int to, uint8_t* destination) {
  from = std::max(from, 0);
  to = std::min(to, kUserEepromSize);
  if (from >= to) return 0;
  for (int at = from; at < to; at += kReadChunk) {
    const int count = std::min(kReadChunk, to - at);
    if (board().ReadEEPROM(kUserEepromBase + at, count, destination + (at - from)) != 1) return 0;
  }
  return 1;
}

// A tab change since the last tick forces a full rewrite. last_tab_index_ is updated before the
// range check, so an invalid index is still remembered.
void TFormUserEEPROM::TimerRefreshTimer() {
  const int tab = pages_->ActivePageIndex();
  const bool rewrite_all = tab != last_tab_index_;
  last_tab_index_ = tab;
  if (tab < 0 || tab > 3) return;
  RefreshView(kEepromViews[tab], rewrite_all);
}

// The buffer spans all 1,024 bytes, so offsets index it directly. When the read fails, nothing is
// shown and the grid keeps its old texts.
void TFormUserEEPROM::RefreshView(EepromView view, bool rewrite_all) {
  StringGrid* grid = Grid(view);
  const ByteRange range = RefreshRange(view, grid->TopRow(), grid->VisibleRowCount());
  std::array<uint8_t, kUserEepromSize> fresh{};
  if (ReadEEPROMWindow(range.from, range.to, fresh.data() + range.from) != 1) return;
  ShowRange(view, fresh.data(), range.from, range.to, rewrite_all);
}

// Only values lying wholly inside [from, to) are shown. For example, with w = 4, from = 6 and to =
// 20, i runs from 2 to 4: the bytes at 8, 12 and 16.
void TFormUserEEPROM::ShowRange(EepromView view, const uint8_t* bytes, int from, int to, bool rewrite_all) {
  StringGrid* grid = Grid(view);
  Shown& shown = shown_[static_cast<int>(view)];
  const int w = ShapeOf(view).value_bytes;
  // The grid tells its view once, after the last value.
  grid->BeginUpdate();
  for (int i = (from + w - 1) / w; (i + 1) * w <= to; ++i) {
    const int at = i * w;
    const bool differs = !std::equal(bytes + at, bytes + at + w, shown.bytes.begin() + at);
    // A cell is rewritten when asked to, when its bytes changed since last shown, when it is
    // marked stale, or when its Decimal cell was emptied (a failed edit clears it).
    if (rewrite_all || differs || !shown.current[i] || grid->Cell(1, i + 1).empty()) {
      ShowValue(view, i, bytes + at);
      std::copy(bytes + at, bytes + at + w, shown.bytes.begin() + at);
      shown.current[i] = true;
    }
  }
  grid->EndUpdate();
}

void TFormUserEEPROM::ShowValue(EepromView view, int index, const uint8_t* bytes) {
  const std::vector<std::string> texts = ValueTexts(view, bytes, DecimalSeparator());
  for (size_t c = 0; c < texts.size(); ++c) Grid(view)->SetCell(static_cast<int>(c) + 1, index + 1, texts[c]);
}

// Row 0 holds the titles and is ignored. An edit in the name column only copies names to the other
// views. Any other column goes through EditValueCell.
void TFormUserEEPROM::EditingDone(EepromView view, int col, int row) {
  StringGrid* grid = Grid(view);
  const int index = row - 1;
  if (index < 0 || index >= ShapeOf(view).values) return;
  const std::string text = grid->Cell(col, row);
  if (col == ShapeOf(view).name_column) {
    for (const NameCopy& copy : NameCopies(view, index, text)) {
      Grid(copy.view)->SetCell(ShapeOf(copy.view).name_column, copy.index + 1, copy.name);
    }
    return;
  }
  const EepromEdit edit = EditValueCell(view, col, text, DecimalSeparator());
  switch (edit.action) {
    case EepromEdit::Action::kWrite:
      if (view == EepromView::kReal) grid->SetCell(col, row, edit.shown);
      // The write's result is not checked here. Marking the value stale makes the next refresh
      // show what the board holds.
      WriteBytes(index * ShapeOf(view).value_bytes, edit.bytes);
      // The board may hold other bytes than typed (a failed write, or a
      // value cut to the cell's width): the next refresh shows what it holds.
      shown_[static_cast<int>(view)].current[index] = false;
      break;
    case EepromEdit::Action::kClear:
    case EepromEdit::Action::kZero:
      grid->SetCell(col, row, edit.shown);
      break;
    case EepromEdit::Action::kNothing:
      break;
  }
}

// Every non-empty cell is saved, titles, indexes and names included, together with each column's
// width.
UsrPrmSections TFormUserEEPROM::SectionsOfGrids() const {
  UsrPrmSections sections;
  for (int v = 0; v < 4; ++v) {
    const StringGrid* grid = grids_[v];
    GridSection& s = sections[v];
    s.columns = grid->ColCount();
    s.rows = grid->RowCount();
    for (int c = 0; c < s.columns; ++c) s.widths.push_back({c, grid->ColWidth(c)});
    for (int r = 0; r < s.rows; ++r) {
      for (int c = 0; c < s.columns; ++c) {
        if (!grid->Cell(c, r).empty()) s.cells.push_back({c, r, grid->Cell(c, r)});
      }
    }
  }
  return sections;
}

void TFormUserEEPROM::PutSectionsInGrids(const UsrPrmSections& sections) {
  // A cell line sets its own cell and nothing else: titles, indexes and
  // names a file leaves out stay as the grids show them.
  for (int v = 0; v < 4; ++v) {
    StringGrid* grid = grids_[v];
    const GridSection& s = sections[v];
    grid->BeginUpdate();
    // The file's column and row counts replace the grid's own counts.
    grid->SetColCount(s.columns);
    grid->SetRowCount(s.rows);
    for (const GridSection::Width& w : s.widths) grid->SetColWidth(w.column, w.width);
    for (const GridSection::Cell& c : s.cells) grid->SetCell(c.column, c.row, c.text);
    grid->EndUpdate();
  }
}

void TFormUserEEPROM::BitBtnSauverFichierClick() {
  if (!save_dialog_->Execute()) return;
  const std::string path = save_dialog_->FileName();
  // The file holds the board's bytes as read now, in all four views, never
  // texts typed over values the board did not take.
  std::array<uint8_t, kUserEepromSize> bytes{};
  // If the board does not answer, no file is written.
  if (ReadEEPROMWindow(0, kUserEepromSize, bytes.data()) != 1) {
    Message("La carte ne répond pas : le fichier " + path + " n'a pas été écrit.");
    return;
  }
  // The full range without rewrite_all updates only the cells whose bytes changed or that are
  // stale, so the saved texts match the board's bytes.
  for (EepromView view : kEepromViews) ShowRange(view, bytes.data(), 0, kUserEepromSize, false);
  if (!platform::ReplaceFileContents(path, EncodeUsrPrm(SectionsOfGrids()))) {
    Message("Impossible d'écrire le fichier " + path + ".");
  }
}

void TFormUserEEPROM::BitBtnChargerFichierClick() {
  // However the load ends, the next refresh rewrites the rows in view: set
  // at the end, since the open dialog runs refreshes while it is up.
  struct RewriteAfter {
    int& last_tab;
    // The destructor runs on every return, including a cancelled dialog or a bad file.
    ~RewriteAfter() { last_tab = 999; }
  } rewrite_after{last_tab_index_};
  if (!open_dialog_->Execute()) return;
  const std::string path = open_dialog_->FileName();
  std::string bytes;
  UsrPrmSections sections;
  std::string error;
  // Never blocks: a FIFO or a device is refused unopened.
  if (platform::ReadRegularFile(path, kMaxUsrPrmBytes, &bytes) != platform::FileReadState::kRead) {
    Message("Impossible de lire le fichier " + path + ".");
    return;
  }
  if (!DecodeUsrPrm(bytes, &sections, &error)) {
    Message(error);
    return;
  }
  PutSectionsInGrids(sections);
  // The file's texts are shown until each value is refreshed from the board.
  for (Shown& shown : shown_) shown.current.reset();
  // Only the bytes the file holds reach the board: a "Decimal" cell the
  // file leaves out still shows what the grid showed before.
  std::bitset<kUserEepromSize> in_file;
  // Only the 8-bit section's column 1 counts, for rows 1 to 1024, which are offsets 0 to 1023.
  for (const GridSection::Cell& c : sections[0].cells) {
    if (c.column == 1 && c.row >= 1 && c.row <= kUserEepromSize) in_file.set(c.row - 1);
  }
  std::vector<int> failed;
  StringGrid* grid = Grid(EepromView::k8Bits);
  for (int offset = 0; offset < kUserEepromSize; ++offset) {
    int32_t v = 0;
    // The grid text is parsed after the file has filled it. A value outside 0–255 keeps only its
    // low byte, so 300 becomes 44.
    if (!in_file[offset] || !ParseEepromInteger(grid->Cell(1, offset + 1), &v)) continue;
    const uint8_t wanted = static_cast<uint8_t>(v);
    uint8_t on_board = 0;
    // A byte already equal on the board is not written again. When the read fails, the write is
    // still tried, but the offset is reported either way.
    const bool read = board().ReadEEPROM(kUserEepromBase + offset, 1, &on_board) == 1;
    if (read && on_board == wanted) continue;
    const bool written = WriteBytes(offset, {wanted}) == 1;
    if (!read || !written) failed.push_back(offset);
  }
  if (!failed.empty()) {
    Message("Chargement : " + std::to_string(failed.size()) +
            " octet(s) n'ont pas pu être lus ou écrits sur la carte (positions " + OffsetList(failed) + ").");
  }
}

void TFormUserEEPROM::Message(const std::string& text) {
  // Both texts go to the message box as CP1252, with an OK button and a warning icon.
  platform::ui().message_box(Utf8ToCp1252(text), Utf8ToCp1252(kCaption), platform::kMbOk | platform::kMbIconWarning);
}

}  // namespace crvn::forms

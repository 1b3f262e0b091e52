// The user-EEPROM editor "Mémoire sauvegardée Utilisateur": the board's
// 1,024 user EEPROM bytes shown four ways (8-bit, 16-bit, 32-bit, float), one
// tab and grid each with a free name column. A timer refreshes the rows in
// view from the board; ending an edit writes the value (with completion
// wait) or copies the name to the narrower view; "Sauver Fichier" and
// "Charger Fichier" keep the four grids in a *.UsrPrm file, a load writing
// the bytes that differ from the board's.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "forms/controls/form.h"
#include "forms/controls/timer.h"
#include "forms/eeprom/eeprom_values.h"
#include "forms/eeprom/usrprm_file.h"

namespace crvn::forms {

class Button;
class FileDialog;
class GridUndoRedo;
class PageControl;
class StringGrid;

class TFormUserEEPROM : public Form {
 public:
  static constexpr int kDesignRefreshMs = 100;

  TFormUserEEPROM();
  ~TFormUserEEPROM() override;

  Timer* TimerRefresh = nullptr;
  // The refresh timer's interval, in ms.
  int32_t RefreshPeriod = kDesignRefreshMs;

  // RefreshPeriod and the refresh timer's interval become period.
  void SetRefreshPeriod(int32_t period_ms);

  // Reads the window's bytes [from, to) in chunks of at most 60 bytes; 1, or
  // 0 at the first chunk that fails (and for an empty range).
  static int ReadEEPROMWindow(int from, int to, uint8_t* destination);

  // One refresh of the tab shown (what the timer runs).
  void TimerRefreshTimer();
  // "Sauver Fichier" and "Charger Fichier".
  void BitBtnSauverFichierClick();
  void BitBtnChargerFichierClick();

  StringGrid* Grid(EepromView view) const { return grids_[static_cast<int>(view)]; }
  PageControl* Pages() const { return pages_; }
  GridUndoRedo* UndoRedo() const { return undo_; }

 private:
  void BuildControls();
  void SetUpGrid(EepromView view);
  // Refreshes the rows of view in view.
  void RefreshView(EepromView view, bool rewrite_all);
  // Shows the values of view whose bytes lie in [from, to) of bytes (the
  // whole window's), those that need it or all of them.
  void ShowRange(EepromView view, const uint8_t* bytes, int from, int to, bool rewrite_all);
  void ShowValue(EepromView view, int index, const uint8_t* bytes);
  void EditingDone(EepromView view, int col, int row);
  UsrPrmSections SectionsOfGrids() const;
  void PutSectionsInGrids(const UsrPrmSections& sections);
  void Message(const std::string& text);

  PageControl* pages_ = nullptr;
  std::array<StringGrid*, 4> grids_{};
  GridUndoRedo* undo_ = nullptr;
  FileDialog* open_dialog_ = nullptr;
  FileDialog* save_dialog_ = nullptr;

  // Per view, what its value cells show: the bytes each value was last
  // shown from, and whether its cells still show those bytes (a user's
  // entry or a loaded file leaves texts the board may not hold, and the
  // next refresh of the value rewrites them).
  struct Shown {
    std::array<uint8_t, kUserEepromSize> bytes{};
    std::bitset<kUserEepromSize> current;  // by value index
  };
  std::array<Shown, 4> shown_{};
  int last_tab_index_ = 999;
};

}  // namespace crvn::forms

// The UI port: every message box, beep and window call of the library goes
// through this one interface. Three implementations exist: the real windows
// (when a display is present), a headless one (texts to stderr and the
// trace, dialogs answer Cancel) and a recording fake for tests. Later parts
// of the library add their window calls here.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace crvn::platform {

// Message-box buttons and icon, combined with |, as the system's boxes take them.
enum MsgBoxFlags : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};

// The button a box was closed with.
enum MsgBoxAnswer : int32_t {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
};

// The library's windows that the unload destroys, in the order it does so.
enum class LibraryWindow : int32_t {
  kStatusMonitor,   // TStatusMonitor (monitor kind 1)
  kStatusMonitor1,  // TStatusMonitor1 (monitor kind 2)
  kThcStatus,       // the THC status window
  kBasicConsole,    // the BASIC console
  kParamCard,       // the parameter card
  kUserEeprom,      // the user-EEPROM editor
  kUserBits,        // the user-bit editor
};

// The cutting-condition dialogs a script opens.
enum class CuttingDialogKind : int32_t { kPlasma, kOxyFuel };

// What a cutting-condition dialog closed with OK holds: its edits' texts as
// the user left them and its check boxes' states.
struct CuttingDialogControls {
  std::string pierce;       // HPercage (plasma: pierce height; oxy-fuel: pierce time)
  std::string pierce_time;  // TPercage (plasma) or TChauffe (oxy-fuel)
  std::string cut_height;   // HCoupe
  std::string cut_speed;    // Vitesse
  bool single_probing = false;  // PalpageOne
  bool thc_active = false;      // THCActif
  std::string arc_voltage;      // THCVoltage
  bool torch_return_check = false;  // ControlePoste
  bool test_run = false;            // CheckBoxSimulation
  std::string current;              // Intensite (oxy-fuel: pierce speed)
  bool option1 = false;             // CheckBoxOption1
  bool option2 = false;             // CheckBoxOption2
  std::string option3;              // AdvEditOption3
};

class UiPort {
 public:
  virtual ~UiPort() = default;
  // Shows a modal box with text and caption (8-bit texts as the library
  // holds them) and returns the button chosen. May be called from any
  // thread; blocks the caller until the box closes.
  virtual int32_t message_box(const std::string& text, const std::string& caption, uint32_t flags) = 0;
  // The system's default beep. Never blocks.
  virtual void beep() = 0;

  // Window life cycle at load and unload. Both run on the thread that loads
  // or unloads the library; the default (no windows) does nothing.
  // Creates the status monitor of kind 1 (TStatusMonitor) or 2
  // (TStatusMonitor1), without owner, and shows it modeless.
  virtual void create_status_monitor(int32_t kind) { (void)kind; }
  // Destroys window when it exists; nothing otherwise.
  virtual void destroy_window(LibraryWindow window) { (void)window; }

  // Status-monitor mirrors, called on the board function's own thread (the
  // implementation hands the change to the window's thread and never waits
  // for it, never calls a board function). The default does nothing.
  // The 32 output bits that _CRVN_SetOutputAll sent (bit n - 1 is OUTn).
  virtual void show_monitor_outputs(uint32_t bits) { (void)bits; }
  // A status word that _CRVN_GetBoardStatus read while tracing.
  virtual void show_monitor_status(uint32_t status_word) { (void)status_word; }

  // Windows opened by script functions, called from script threads (event
  // workers, timer threads, hook callers). The implementation does the
  // window work on the UI thread and, where stated, waits for it. The
  // defaults (no windows) do nothing and answer Cancel.
  // Creates a cutting-condition dialog of kind, shows it modally, fills
  // *controls when it closed with OK, destroys it, and returns the modal
  // result (kIdOk when confirmed). Waits.
  virtual int32_t run_cutting_dialog(CuttingDialogKind kind, CuttingDialogControls* controls) {
    (void)kind, (void)controls;
    return kIdCancel;
  }
  // Opens the parameter card as _CRVN_ParametersDlg does with these four
  // settings (it reads all parameters, then shows the card). Waits.
  virtual void open_parameter_card(int32_t show_export, int32_t show_import, int32_t show_interp_basic,
                                   const std::string& file_name) {
    (void)show_export, (void)show_import, (void)show_interp_basic, (void)file_name;
  }
  // Sends WM_SHOWTHCSTATUS (1025, both parameters 0) to the THC window and
  // waits until it is handled; nothing when the window does not exist.
  virtual void show_thc_status() {}
  // Posts WM_HIDETHCSTATUS (1026, both parameters 0); never waits.
  virtual void hide_thc_status() {}
  // Adds text as a new line to the memo MemoStatus of the second status
  // monitor when that monitor exists; never waits.
  virtual void add_status_memo_line(const std::string& text) { (void)text; }
  // True on the thread that owns the library's windows.
  virtual bool on_ui_thread() const { return false; }
};

// The port in use: headless unless a view or a test installed another.
UiPort& ui();
// The port a caller installed (nullptr: the headless one is in use).
UiPort* installed_ui();
// Installs port (nullptr restores the headless port). The caller keeps
// ownership and must keep it alive until it is replaced.
void set_ui(UiPort* port);

// Headless port: boxes print "caption: text" to stderr and answer as a user
// who closes them would (OK for an OK box, Cancel where there is one, No
// for a yes/no box).
class HeadlessUi : public UiPort {
 public:
  int32_t message_box(const std::string& text, const std::string& caption, uint32_t flags) override;
  void beep() override;
};

// Recording fake: keeps every call, answers from a queue (then kIdOk).
class RecordingUi : public UiPort {
 public:
  struct Box {
    std::string text;
    std::string caption;
    uint32_t flags;
  };
  int32_t message_box(const std::string& text, const std::string& caption, uint32_t flags) override;
  void beep() override;

  void queue_answer(int32_t answer);
  std::vector<Box> boxes() const;
  int beeps() const;
  void clear();

 private:
  mutable std::mutex mu_;
  std::vector<Box> boxes_;
  std::vector<int32_t> answers_;
  int beeps_ = 0;
};

}  // namespace crvn::platform

// The notification-area icon record and the dialog's use of it, and the
// texts and results of the keep, delete or resume question.
#include <gtest/gtest.h>

#include "app/cancel_message_box.h"
#include "app/string_table.h"
#include "dialog_fakes.h"

namespace downloader::testing {
namespace {

// Before Add, none of the calls reach the shell. Create only fills the record, and the shell sees
// the icon only after Add.
TEST(TrayIcon, ModifyAndDeleteDoNothingBeforeAdd) {
  FakeTrayShell shell;
  CTrayIcon icon(&shell);
  icon.Modify();
  icon.Delete();
  icon.SetTooltip("tip");
  icon.ShowBalloon("t", "x", 5);
  EXPECT_TRUE(shell.calls.empty());
  ASSERT_TRUE(icon.Create());
  EXPECT_EQ(icon.record().flags, 0x17u);
  EXPECT_EQ(icon.record().callback_message, 0x401u);
  EXPECT_EQ(icon.record().icon_id, 1u);
  icon.Add();
  icon.Delete();
  // The second Delete sends nothing, because the first one already removed the icon.
  icon.Delete();
  EXPECT_EQ(shell.Count("add"), 1);
  EXPECT_EQ(shell.Count("delete"), 1);
  // The delete call was sent with a record whose flags are 0.
  EXPECT_EQ(shell.calls.back().second.flags, 0u);
}

// A 200-byte tooltip ends at 127 bytes, a 64-byte balloon title at 63, and a 256-byte balloon text
// at 255.
TEST(TrayIcon, TextsAreCutToTheirFields) {
  FakeTrayShell shell;
  CTrayIcon icon(&shell);
  ASSERT_TRUE(icon.Create());
  icon.Add();
  icon.SetTooltip(std::string(200, 't'));
  icon.ShowBalloon(std::string(64, 'h'), std::string(256, 'b'), 10000);
  EXPECT_EQ(icon.record().tip.size(), 127u);
  EXPECT_EQ(icon.record().info_title.size(), 63u);
  EXPECT_EQ(icon.record().info.size(), 255u);
  // A cut never splits a character: 42 three-byte characters (126 bytes)
  // and one more would reach 129 bytes.
  std::string wide;
  // 43 three-byte characters make 129 bytes. Only 42 fit under the 127-byte cut, which leaves 126
  // bytes.
  for (int i = 0; i < 43; ++i) wide += "\xE4\xB8\x8B";
  icon.SetTooltip(wide);
  EXPECT_EQ(icon.record().tip.size(), 126u);
  // The tooltip removes the balloon flag; the balloon sets it.
  EXPECT_EQ(icon.record().flags & NotifyIconRecord::kInfo, 0u);
  // The balloon flag is set even with an empty title and a zero timeout.
  icon.ShowBalloon("", "x", 0);
  EXPECT_NE(icon.record().flags & NotifyIconRecord::kInfo, 0u);
}

// If the shell reports no notification area, Create fails.
TEST(TrayIcon, CreateFailsWithoutIcon) {
  FakeTrayShell shell;
  shell.available = false;
  CTrayIcon icon(&shell);
  EXPECT_FALSE(icon.Create());
}

// Hiding adds the icon once and then modifies it to show the Downloading balloon. The menu and
// tooltip follow the dialog state. A balloon click restores the window only in Complete. While the
// window is hidden, a shell restart adds the icon again with the last tooltip.
TEST(DialogTray, HideShowsIconAndBalloonAndTheMenuFollowsTheState) {
  SetLanguageForTesting(Language::kEnglish);
  DialogFixture f;
  f.dialog.OnInitDialog();
  f.dialog.OnCommand(kHideOrOpenButton);
  EXPECT_TRUE(f.dialog.hidden());
  EXPECT_FALSE(f.view.window_visible);
  EXPECT_EQ(f.tray.Count("add"), 1);
  ASSERT_EQ(f.tray.calls.back().first, "modify");
  EXPECT_EQ(f.tray.calls.back().second.info, "Downloading " + LoadResourceString(kStrTargetTitle) + "...");
  EXPECT_EQ(f.tray.calls.back().second.timeout_ms, 10000u);
  // Hide does nothing while hidden.
  f.dialog.OnCommand(kHideOrOpenButton);
  EXPECT_EQ(f.tray.Count("add"), 1);

  f.dialog.OnTrayNotify(TrayEvent::kRightButtonUp);
  ASSERT_EQ(f.view.tray_menus.size(), 1u);
  EXPECT_EQ(f.view.tray_menus[0], (std::vector<int>{kMenuShow, kMenuPause, kMenuSeparator, kMenuCancel}));
  f.dialog.OnCommand(kMenuPause);
  // The mouse-move notification refreshes the tooltip, which now carries the Paused suffix.
  f.dialog.OnTrayNotify(TrayEvent::kMouseMove);
  EXPECT_EQ(f.tray.calls.back().second.tip, LoadResourceString(kStrTargetTitle) + "\n0 % (Paused)");
  // The balloon click restores only in Complete.
  f.dialog.OnTrayNotify(TrayEvent::kBalloonClick);
  EXPECT_TRUE(f.dialog.hidden());

  // Shell restart: the icon comes back while hidden, with the last tooltip.
  f.dialog.OnTaskbarCreated();
  EXPECT_EQ(f.tray.Count("add"), 2);
  EXPECT_EQ(f.tray.calls.back().second.tip, LoadResourceString(kStrTargetTitle) + "\n0 % (Paused)");

  f.dialog.OnCommand(kMenuResume);
  // The transfer ends with 0, and then 1000 ms of fake timer time pass before the state is checked
  // as Complete.
  f.http.EndTransferWith(0);
  f.timers.Advance(1000);
  ASSERT_EQ(f.dialog.state(), Complete);
  EXPECT_EQ(f.view.flashes, 0);  // hidden: a balloon instead
  EXPECT_EQ(f.tray.calls.back().second.info_title, LoadResourceString(kStrTargetTitle));
  EXPECT_EQ(f.tray.calls.back().second.timeout_ms, 0u);
  f.dialog.OnTrayNotify(TrayEvent::kBalloonClick);
  EXPECT_FALSE(f.dialog.hidden());
  EXPECT_TRUE(f.view.window_visible);
  EXPECT_EQ(f.tray.Count("delete"), 1);
  // Shown: a shell restart adds nothing.
  f.dialog.OnTaskbarCreated();
  EXPECT_EQ(f.tray.Count("add"), 2);
}

// Without a notification area, hiding minimises the window but leaves it visible. No shell calls
// are made, a shell restart adds nothing, and the restore system command ends the hidden state.
TEST(DialogTray, NoNotificationAreaLeavesTheWindowMinimised) {
  DialogFixture f;
  f.tray.available = false;
  f.dialog.OnInitDialog();
  f.dialog.OnCommand(kHideOrOpenButton);
  EXPECT_TRUE(f.dialog.hidden());
  EXPECT_TRUE(f.view.minimized);
  EXPECT_TRUE(f.view.window_visible);
  EXPECT_TRUE(f.tray.calls.empty());
  f.dialog.OnTaskbarCreated();
  EXPECT_TRUE(f.tray.calls.empty());
  f.dialog.OnSysCommand(SysCommand::kRestore);
  EXPECT_FALSE(f.dialog.hidden());
}

// The four results are fixed values. Resume and plain cancelling, whether by Escape, the close box
// or Enter, give the same value.
TEST(CancelQuestion, TextsFollowTheLanguageAndResultsMapToButtons) {
  SetLanguageForTesting(Language::kGerman);
  const CancelMessageBox question;
  EXPECT_EQ(question.title(), "KV Downloader");
  EXPECT_EQ(question.keep_text(), "Behalten");
  EXPECT_EQ(question.delete_text(), "Löschen");
  EXPECT_EQ(question.resume_text(), "Fortsetzen");
  EXPECT_EQ(question.text(), LoadResourceString(kStrCancelQuestion, Language::kGerman));
  EXPECT_EQ(CancelMessageBox::OnKeep(), 7);
  EXPECT_EQ(CancelMessageBox::OnDelete(), 6);
  EXPECT_EQ(CancelMessageBox::OnResume(), 2);
  EXPECT_EQ(CancelMessageBox::OnCancel(), 2);  // Escape, the close box, Enter
  // English is restored so that later tests in the process start from the default language.
  SetLanguageForTesting(Language::kEnglish);
}

}  // namespace
}  // namespace downloader::testing

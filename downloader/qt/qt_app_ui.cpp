// Message box, Save-As, the modal dialog run and the desktop for the
// application flow.
#include "qt/qt_app_ui.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include "app/download_dialog.h"
#include "app/string_table.h"
#include "platform/desktop_open.h"
#include "platform/signature_check.h"
#include "qt/qt_download_dialog.h"
#include "qt/qt_tray_shell.h"

namespace downloader::qt {
namespace {

// Converts through QString::fromStdString, so the bytes are read as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The file manager's "show this item" call; false when no file manager
// answers on the session bus.
bool ShowItemOverDBus(const std::string& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // ShowItems takes a list of file URIs and a startup id; the empty QString passes no startup id.
  call << QStringList{Q(dl::platform::file_uri(path))} << QString();
  // Blocks for up to five seconds; an error reply or a time-out gives false, and ShowInFolder then
  // opens the containing folder instead.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

// Example: "Programs|*.exe;*.msi|All files|*.*||" splits into Programs, *.exe;*.msi, All files,
// *.*, "", ""; the pairs give "Programs (*.exe *.msi)" and "All files (*)", and the result is both
// joined with ";;". A lone trailing element without a pattern is dropped by the i + 1 bound.
std::string QtFilterOf(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // The empty pair left by the closing "||" ends the list.
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    QString pattern = parts[i + 1];
    pattern.replace(';', ' ');
    // Qt's "*.*" would match only names that contain a dot; "*" matches every name.
    if (pattern == "*.*") pattern = "*";
    filters << parts[i] + " (" + pattern + ")";
  }
  return filters.join(";;").toStdString();
}

void QtAppUi::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) {
  QMessageBox box;
  box.setWindowTitle(Q(caption));
  box.setText(Q(text));
  box.setIcon(icon == MessageIcon::kError ? QMessageBox::Critical
              : icon == MessageIcon::kWarning ? QMessageBox::Warning
                                              : QMessageBox::NoIcon);
  // OK is the only button and both default and escape button, so Enter, Escape and the close box
  // all just dismiss the box.
  QPushButton* ok = box.addButton(Q(LoadResourceString(kStrButtonOk)), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

bool QtAppUi::ChooseSaveFile(const SaveAsOptions& options, std::string* path) {
  QFileDialog dialog(nullptr);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);  // ask before overwriting
  // The joined string is split again on ";;", so each description and pattern pair becomes one
  // filter entry.
  dialog.setNameFilters(Q(QtFilterOf(options.filter)).split(";;"));
  if (!options.default_extension.empty()) dialog.setDefaultSuffix(Q(options.default_extension));
  if (!options.initial_folder.empty()) dialog.setDirectory(Q(options.initial_folder));
  dialog.selectFile(Q(options.initial_name));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  // Guards against an accepted dialog that returns no file, leaving *path untouched.
  if (files.isEmpty()) return false;
  *path = files.first().toStdString();
  return true;
}

bool QtDesktop::VerifySignature(const std::string& path) { return dl::platform::verify_code_signature(path); }

bool QtDesktop::OpenFile(const std::string& path) { return dl::platform::open_with_default_application(path); }

void QtDesktop::ShowInFolder(const std::string& path) {
  if (!ShowItemOverDBus(path)) dl::platform::open_containing_folder(path);
}

DialogEnd QtDialogRunner::RunDownloadDialog(RequestHandle handle, const std::string& target_path, ReportPort* report) {
  QtDownloadDialog view;
  // Starts null because the tray shell is built before the controller, which needs it among its
  // services; tray events in between are dropped.
  CDownloaderDlg* controller = nullptr;
  QtTrayShell tray([&controller](TrayEvent event) {
    if (controller != nullptr) controller->OnTrayNotify(event);
  });
  CDownloaderDlg::Services services;
  services.http = http_;
  services.view = &view;
  services.timers = &view;
  services.desktop = desktop_;
  services.tray_shell = &tray;
  CDownloaderDlg dialog(services, handle, target_path, report);
  controller = &dialog;
  view.SetController(&dialog);
  current_ = &dialog;
  // The dialog runs in a loop of its own, ended only by its end code:
  // QDialog::exec() would also end when the window hides into the
  // notification area.
  QEventLoop loop;
  int code = 0;
  // QDialog::finished is emitted by done(), which EndDialog calls with the controller's end code.
  QObject::connect(&view, &QDialog::finished, &loop, [&loop, &code](int result) {
    code = result;
    loop.exit();
  });
  view.show();
  loop.exec();
  // The three pointers are cleared before the locals are destroyed: the controller goes before the
  // tray and the view, so any later callback finds null instead of a destroyed controller.
  current_ = nullptr;
  view.SetController(nullptr);
  controller = nullptr;
  // The state is read while the controller is still alive.
  return DialogEnd{code, dialog.state()};
}

}  // namespace downloader::qt

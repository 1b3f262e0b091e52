// The notification-area icon on QSystemTrayIcon: the record's tooltip and
// balloon become the icon's tooltip and message; clicks and balloon clicks
// go to the dialog as notification-area events. A desktop without a
// notification area makes the icon fail to load, as a missing icon would.
// A balloon asked for before an X tray has taken the new icon in waits
// (a little) for the icon's place, since it points at the icon.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QString>
#include <QTimer>
#include <functional>

#include "app/dialog_ids.h"
#include "app/tray_icon.h"

namespace downloader::qt {

class QtTrayShell : public QObject, public TrayShell {
 public:
  explicit QtTrayShell(std::function<void(TrayEvent)> notify);

  bool LoadIcon() override;
  void Add(const NotifyIconRecord& record) override;
  void Modify(const NotifyIconRecord& record) override;
  void Delete(const NotifyIconRecord& record) override;

 private:
  void Apply(const NotifyIconRecord& record, bool show_balloon);
  // Shows the pending balloon once the icon has its place, or after the
  // longest wait for it.
  void ShowPendingBalloon();
  bool IconPlaced() const;

  struct Balloon {
    QString title;
    QString text;
    int timeout_ms = 0;
  };

  QSystemTrayIcon icon_;
  Balloon pending_;
  bool balloon_pending_ = false;
  int placement_checks_ = 0;
  QTimer placement_;
  // There is no hover notification: while the icon is shown the dialog
  // hears a mouse move each second, which keeps the tooltip current.
  QTimer hover_;
  std::function<void(TrayEvent)> notify_;
};

}  // namespace downloader::qt

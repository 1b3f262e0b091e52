// The orphaned windows: Qt's event-delivery hook drops every event whose
// receiver is (or lies inside) one of them.
#include "forms/qt/qt_orphans.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "forms/qt/qt_form_view.h"

namespace crvn::forms::qt {
namespace {

const char kOrphan[] = "crvn2_orphan";

// Every window that exists is being orphaned (set by the unloading thread,
// until the GUI thread has marked them); how many are marked.
std::atomic<bool> g_orphaning{false};
std::atomic<int> g_orphans{0};

// The window of the library's that o belongs to, if any. GUI thread.
FormView* window_of(QObject* o) {
  for (; o != nullptr; o = o->parent()) {
    if (auto* view = dynamic_cast<FormView*>(o)) return view;
  }
  return nullptr;
}

// Qt's hook before an event is delivered: data is {receiver, event, result}.
// True takes the event (it is not delivered).
bool drop_orphans_events(void** data) {
  const bool orphaning = g_orphaning.load(std::memory_order_acquire);
  if (!orphaning && g_orphans.load(std::memory_order_acquire) == 0) return false;
  auto* receiver = static_cast<QObject*>(data[0]);
  QCoreApplication* app = QCoreApplication::instance();  // perhaps being destroyed: no cast
  if (receiver == nullptr || app == nullptr || receiver->thread() != app->thread() ||
      QThread::currentThread() != app->thread())
    return false;
  FormView* view = window_of(receiver);
  if (view == nullptr || (!orphaning && !view->property(kOrphan).toBool())) return false;
  *static_cast<bool*>(data[2]) = true;
  return true;
}

// On the GUI thread, back from what kept it: the windows are marked and
// hidden (their events are dropped meanwhile) and never destroyed, their
// destructors being the library's business.
void mark_and_hide() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* view = dynamic_cast<FormView*>(w);
    if (view == nullptr || view->property(kOrphan).toBool()) continue;
    view->setProperty(kOrphan, true);
    g_orphans.fetch_add(1, std::memory_order_release);
    view->hide();
  }
  g_orphaning.store(false, std::memory_order_release);
}

}  // namespace

void install_orphan_hook() {
  static std::once_flag installed;
  std::call_once(installed, [] { QInternal::registerCallback(QInternal::EventNotifyCallback, &drop_orphans_events); });
}

void orphan_windows() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  g_orphaning.store(true, std::memory_order_release);
  QMetaObject::invokeMethod(app, &mark_and_hide, Qt::QueuedConnection);
}

}  // namespace crvn::forms::qt

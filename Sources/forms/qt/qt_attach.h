// The Qt loop's attachment to the library's UI thread. The loop is made on
// the application's thread. Inside the library's load nothing may wait, so
// there the attachment may be left pending: it is then made on the
// application's thread as soon as that thread runs events (the module's own
// application once it is made; the host's once its loop runs, or once the
// host made it when it has none yet). Outside the load the library settles
// a pending attachment, and at unload it cancels one still pending.
#pragma once
#include <QCoreApplication>

namespace crvn::forms::qt {

enum class Attach { attached, pending, refused };

// For the library's load: attaches the loop at once on the application's
// thread; otherwise no_wait leaves it pending, else waits for it (at most
// 2 s once the application exists). host_uses_qt: with no application yet
// the host makes it (the module makes its own otherwise). refused: the
// application cannot hold widgets, Qt cannot start, or the host's loop did
// not answer.
Attach open_loop(bool no_wait, bool host_uses_qt);
// Outside the load: a pending attachment is made now on the application's
// thread, or waited for as open_loop waits. True when the loop is attached.
bool settle_loop();
// Unload: a pending attachment is not made any more; one being made is
// finished first. True when the loop is attached.
bool cancel_loop();
// Whether app can hold widgets (a QApplication); when it cannot, the
// process is told once on stderr.
bool holds_widgets(QCoreApplication* app);

}  // namespace crvn::forms::qt

// The library's UI thread object (the view module reaches the same object
// through the pointer it is given, never through a second one).
#include "forms/ui_thread.h"

namespace crvn::forms {

UiThread& ui_thread() {
  // Never destroyed: late posts from threads that outlive the library's
  // objects at exit still find it.
  static UiThread* t = new UiThread();
  return *t;
}

}  // namespace crvn::forms

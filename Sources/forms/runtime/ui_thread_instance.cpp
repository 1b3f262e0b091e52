// The library's UI thread object (the view module reaches the same object
// through the pointer it is given, never through a second one).
#include "forms/runtime/ui_thread.h"

#include "platform/load_object.h"

namespace crvn::forms {

namespace {

// A load object: late posts from threads that outlive the library's objects
// at exit still find it; the unload frees it once the thread has ended.
platform::LoadObject<UiThread> g_ui_thread;

}  // namespace

UiThread& ui_thread() { return g_ui_thread.get(); }

}  // namespace crvn::forms

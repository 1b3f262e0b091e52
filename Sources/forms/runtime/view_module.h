// Loading of the Qt view module (libCRVN2_views.so beside the library), the
// first time a window is to be shown and a display answers.
#pragma once

namespace crvn::forms {

class ViewHost;

// Inside the load entry, before anything of the load may show a window:
// checks the display and finds what the views need of the system loader
// (the module's path, Qt's application pointer, the views' loader, which
// arms its exit guard on this thread); a Qt host gets the module now,
// others at their first window, through the loader's thread. Nothing of
// the library calls the loader later.
void PrepareViews();
// The module's view host once it is loaded; null when views cannot be used
// (no display, no module, or views switched off for tests). UI thread.
ViewHost* load_view_module();
// Cheap and callable from any thread: whether views could be used at all
// (a display that answered, or the offscreen platform, and the module
// loaded or its loader mapped at load), without calling the loader.
bool views_possible();
// Inside the load entry, for a window the load shows (the start-up
// monitor, a message box): opens the module without waiting; its loop
// attaches once the application's thread runs events (the module's own
// application once made, the host's once its loop runs or once the host
// made it), and then serves the work the load queued.
void open_views_for_load();
// Unload, first step (and process exit): a view loop still pending since
// the load is not attached any more; without one the windows are models.
void cancel_pending_views();
// Unload, after the UI thread ended: the views are gone (the next load may
// open the module again).
void views_closed();
// Unload and exit, first step: the module no longer calls the library's
// exit from the loading thread's end (PrepareViews armed it).
void forget_exit_guard();
// Process exit, once the UI thread runs nothing more: the module's own Qt
// thread, when the module made it (its application perhaps still being
// made, for the start-up monitor or a worker's window call), leaves Qt
// before the exit destroys Qt's globals.
void park_views_for_exit();
// Tests: true keeps the module from being loaded at all.
void DisableViewsForTesting(bool disabled);

}  // namespace crvn::forms

// Loading of the Qt view module (libCRVN2_views.so beside the library), the
// first time a window is to be shown and a display is available.
#pragma once

namespace crvn::forms {

class ViewHost;

// The module's view host once it is loaded; null when views cannot be used
// (no display, no module, or views switched off for tests). UI thread.
ViewHost* load_view_module();
// Cheap and callable from any thread: whether views could be used at all
// (a display, or the offscreen platform, and the module beside the
// library), without loading anything.
bool views_possible();
// Unload, after the UI thread ended: the views are gone (the next load may
// open the module again).
void views_closed();
// Tests: true keeps the module from being loaded at all.
void DisableViewsForTesting(bool disabled);

}  // namespace crvn::forms

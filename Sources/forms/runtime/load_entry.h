// Whether the calling thread is inside the library's load or unload entry,
// where the loader's lock is held: nothing there may wait for the UI thread
// or load the view module.
#pragma once

namespace crvn::forms {

bool in_load_entry();

// Marks the calling thread as inside the load or unload entry for its scope.
class LoadEntryScope {
 public:
  LoadEntryScope();
  ~LoadEntryScope();
  LoadEntryScope(const LoadEntryScope&) = delete;
  LoadEntryScope& operator=(const LoadEntryScope&) = delete;

 private:
  bool was_;
};

}  // namespace crvn::forms

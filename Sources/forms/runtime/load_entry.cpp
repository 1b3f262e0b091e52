// The load-entry mark of the calling thread.
#include "forms/runtime/load_entry.h"

namespace crvn::forms {
namespace {
thread_local bool t_in_load_entry = false;
}  // namespace

bool in_load_entry() { return t_in_load_entry; }

LoadEntryScope::LoadEntryScope() : was_(t_in_load_entry) { t_in_load_entry = true; }
LoadEntryScope::~LoadEntryScope() { t_in_load_entry = was_; }

}  // namespace crvn::forms

// The list of the load objects made so far: static storage only, so it
// works before and after every static constructor and destructor.
#include "platform/load_object.h"

#include <type_traits>

namespace crvn::platform {

namespace {

std::mutex g_list_mu;
LoadObjectBase* g_newest = nullptr;

}  // namespace

void LoadObjectBase::remember() {
  std::lock_guard<std::mutex> lock(g_list_mu);
  next_ = g_newest;
  g_newest = this;
}

void free_load_objects() {
  for (;;) {
    LoadObjectBase* first;
    {
      std::lock_guard<std::mutex> lock(g_list_mu);
      first = g_newest;
      g_newest = nullptr;
    }
    if (first == nullptr) return;
    while (first != nullptr) {
      LoadObjectBase* next = first->next_;
      first->next_ = nullptr;
      first->free_object();
      first = next;
    }
  }
}

static_assert(std::is_trivially_destructible_v<LoadObject<int>>,
              "a load object registers no destructor with the exit");

}  // namespace crvn::platform

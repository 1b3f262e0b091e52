// The nested loops of the views, counted for the library's unload.
#include "forms/qt/qt_nested_loop.h"

#include <algorithm>
#include <vector>

#include "forms/qt/qt_module.h"

namespace crvn::forms::qt {

namespace {
// UI thread only.
std::vector<NestedLoop*> g_running;
bool g_refused = false;
}  // namespace

NestedLoop::NestedLoop(std::function<void()> end) : end_(std::move(end)) {
  g_running.push_back(this);
  if (context().enter_nested_loop != nullptr) context().enter_nested_loop();
}

NestedLoop::~NestedLoop() {
  g_running.erase(std::remove(g_running.begin(), g_running.end(), this), g_running.end());
  if (context().leave_nested_loop != nullptr) context().leave_nested_loop();
}

// Refused too once the library's unload has begun, whether or not its
// end of the loops has reached this load's views yet.
bool NestedLoop::allowed() {
  return !g_refused && !(context().unload_begun != nullptr && context().unload_begun());
}

void NestedLoop::end_all() {
  g_refused = true;
  // Innermost first; ending one may not start or end another.
  const std::vector<NestedLoop*> running = g_running;
  for (auto it = running.rbegin(); it != running.rend(); ++it) {
    if ((*it)->end_) (*it)->end_();
  }
}

void NestedLoop::allow() { g_refused = false; }

}  // namespace crvn::forms::qt

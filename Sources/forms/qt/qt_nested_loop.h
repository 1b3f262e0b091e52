// The event loops the views run inside a handler: a modal dialog, a message
// box, a file dialog, a popup menu. The handler that opened one is still on
// the UI thread's stack while it runs, so at unload every such loop ends as
// its cancel would, none starts any more, and the library destroys its
// windows only once the UI thread has left the last one.
#pragma once
#include <functional>

namespace crvn::forms::qt {

class NestedLoop {
 public:
  // end makes the loop return as its cancel or Escape would. UI thread.
  explicit NestedLoop(std::function<void()> end);
  ~NestedLoop();
  NestedLoop(const NestedLoop&) = delete;
  NestedLoop& operator=(const NestedLoop&) = delete;

  // False once the unload asked the loops to end: the caller answers as
  // its cancel would, without a loop.
  static bool allowed();
  // Ends every loop that runs and refuses new ones.
  static void end_all();
  // The views are opened (again): loops may run.
  static void allow();

 private:
  std::function<void()> end_;
};

}  // namespace crvn::forms::qt

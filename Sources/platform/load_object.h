// Objects the library makes on first use and keeps while it is loaded. The
// process exit never destroys them: threads that the exit does not stop may
// still use them while exit() runs the static destructors. The unload frees
// them once every library thread has ended, so that a host loading and
// unloading the library again and again gets their memory (and the mappings
// and files they hold) back each time.
//
// A LoadObject is a static object with a constant initialiser and no
// destructor of its own, so it is usable at any point of the load, before
// or after any other static object's constructor or destructor.
#pragma once
#include <atomic>
#include <mutex>

namespace crvn::platform {

class LoadObjectBase {
 public:
  constexpr LoadObjectBase() = default;
  LoadObjectBase(const LoadObjectBase&) = delete;
  LoadObjectBase& operator=(const LoadObjectBase&) = delete;

 protected:
  // Puts this object at the front of the list free_load_objects() walks.
  void remember();
  // Deletes the object held and forgets it; the next get() makes it anew.
  virtual void free_object() = 0;
  // Not virtual on purpose: a LoadObject is never destroyed.
  ~LoadObjectBase() = default;

 private:
  friend void free_load_objects();
  LoadObjectBase* next_ = nullptr;
};

template <class T>
class LoadObject final : public LoadObjectBase {
 public:
  // make: how the object is made (new T() unless given).
  constexpr LoadObject() : make_(&make_new) {}
  constexpr explicit LoadObject(T* (*make)()) : make_(make) {}

  // The object, made by the first call (from any thread).
  T& get() {
    T* p = object_.load(std::memory_order_acquire);
    return p != nullptr ? *p : make();
  }

 private:
  T& make() {
    std::lock_guard<std::mutex> lock(make_mu_);
    T* p = object_.load(std::memory_order_acquire);
    if (p == nullptr) {
      p = make_();
      remember();
      object_.store(p, std::memory_order_release);
    }
    return *p;
  }
  void free_object() override { delete object_.exchange(nullptr, std::memory_order_acq_rel); }

  static T* make_new() { return new T(); }

  T* (*make_)();
  std::mutex make_mu_;
  std::atomic<T*> object_{nullptr};
};

// Frees every load object, the newest first (one made while another was
// made, for it, outlives it); the ones their destructors make again are
// freed too. Only the unload calls it, once no thread of the library runs
// and no call of the host's is in the library.
void free_load_objects();

}  // namespace crvn::platform

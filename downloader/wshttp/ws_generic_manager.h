// WsGenericManager: the handle table of the HTTP library. The item of handle
// h lies in slot h - 1; handles count 1, 2, 3 ... in the order of adding and
// are never reused, since a removed item's slot stays, empty, for the rest
// of the process. 0 is never issued. Add, Remove and Get hold
// RequestTableLock while they touch the table; it does not guard an item
// while a caller uses it.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "wshttp/ws_lock.h"
#include "wshttp/ws_status.h"

using RequestHandle = int32_t;

template <typename Item>
class WsGenericManager {
 public:
  // owns: the table deletes the items it removes.
  explicit WsGenericManager(bool owns) : owns_(owns) {}
  // Releases the table only; items still listed are not deleted here.
  virtual ~WsGenericManager() = default;
  WsGenericManager(const WsGenericManager&) = delete;
  WsGenericManager& operator=(const WsGenericManager&) = delete;

  // Appends item and returns its handle, the new number of slots; 0 when the
  // table is full (no handle can be issued), and the item is not listed.
  RequestHandle Add(Item* item) {
    WsScopedLock lock(RequestTableLock);
    if (items_.size() >= static_cast<size_t>(std::numeric_limits<RequestHandle>::max())) return 0;
    items_.push_back(item);
    return static_cast<RequestHandle>(items_.size());
  }

  // For a handle that Get accepts: an owning table deletes the item (outside
  // the lock, since the item's destructor may wait for its worker) and
  // empties the slot; a table that does not own leaves both alone. Any other
  // handle does nothing.
  void Remove(RequestHandle handle) {
    Item* removed = nullptr;
    {
      WsScopedLock lock(RequestTableLock);
      if (!owns_ || !IsListed(handle)) return;
      removed = items_[static_cast<size_t>(handle) - 1];
      items_[static_cast<size_t>(handle) - 1] = nullptr;
    }
    delete removed;
  }

  // The item of handle; throws WsErrorInvalidHandle for a handle of 0 or
  // less, beyond the table, or of a removed item.
  Item* Get(RequestHandle handle) const {
    WsScopedLock lock(RequestTableLock);
    if (!IsListed(handle)) throw WsErrorInvalidHandle;
    return items_[static_cast<size_t>(handle) - 1];
  }

  // The number of slots, that is the last handle issued.
  RequestHandle Count() const {
    WsScopedLock lock(RequestTableLock);
    return static_cast<RequestHandle>(items_.size());
  }

 private:
  bool IsListed(RequestHandle handle) const {
    return handle > 0 && static_cast<size_t>(handle) <= items_.size() &&
           items_[static_cast<size_t>(handle) - 1] != nullptr;
  }

  bool owns_;
  std::vector<Item*> items_;
};

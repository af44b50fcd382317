#pragma once
// An item of a threaded module's wait set: a wait handle and what to do when it is signalled.

#include "host/win/WinTypes.h"

class CEventObject {
 public:
  virtual ~CEventObject() = default;
  // The handle to wait for; null when there is none (such an object is not added to a wait set).
  virtual HANDLE GetHandle() const = 0;
  // Called on the owning thread when the handle was signalled.
  virtual void OnSignalled() = 0;
};

#pragma once
// The GDI object table (internal to host/gdi). A handle packs a marker bit, the object kind, a
// generation and a slot index, so a deleted handle, a handle of another kind, a kernel handle or
// a made-up value is refused rather than followed.

#include <atomic>
#include <memory>

#include "host/gdi/GdiTypes.h"

namespace host {

enum class EGdiKind : uint8_t { None = 0, Pen = 1, Brush = 2, Font = 3, Bitmap = 4, Region = 5, Dc = 6, Palette = 7 };

class CGdiObject {
 public:
  explicit CGdiObject(EGdiKind kind) : m_eKind(kind) {}
  virtual ~CGdiObject() = default;
  EGdiKind GetKind() const { return m_eKind; }

  // Stock objects are never deleted; DeleteObject on one succeeds and does nothing.
  bool m_bStock = false;
  // How many DCs have the object selected; DeleteObject refuses while it is non-zero.
  std::atomic<int> m_nSelected{0};

 private:
  EGdiKind m_eKind;
};

// Enters the object and returns its handle (null when the table is full).
HGDIOBJ RegisterGdiObject(std::shared_ptr<CGdiObject> object);
// The object, or null (ERROR_INVALID_HANDLE) for a bad handle or one of another kind.
std::shared_ptr<CGdiObject> LookupGdiObject(HGDIOBJ handle);
EGdiKind GetGdiHandleKind(HGDIOBJ handle);
// Removes the handle; the object goes when the last user lets go of it.
bool UnregisterGdiObject(HGDIOBJ handle);
size_t CountGdiHandles(EGdiKind kind);

template <class T>
std::shared_ptr<T> LookupGdiAs(HGDIOBJ handle, EGdiKind kind) {
  if (GetGdiHandleKind(handle) != kind) return nullptr;
  return std::static_pointer_cast<T>(LookupGdiObject(handle));
}

}  // namespace host

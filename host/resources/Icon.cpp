#include "host/resources/Icon.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"
#include "host/win/SlotTable.h"
#include "host/win/WinError.h"

namespace host {
namespace {

// SM_CXICON and SM_CYICON of this host's window system.
constexpr int kDefaultIconSize = 32;

struct CIconObject {
  int m_nWidth = 0;
  int m_nHeight = 0;
  POINT m_hotSpot{0, 0};
  std::vector<uint32_t> m_picture;  // 0x00RRGGBB, black where transparent
  std::vector<uint32_t> m_mask;     // white where transparent, black where the picture is
  UINT m_nSystemCursor = 0;
  UINT m_nResourceId = 0;
};

// The system cursors as pixel art: X black, o white, anything else transparent.
struct CCursorArt {
  UINT m_nId;
  POINT m_hotSpot;
  std::vector<const char*> m_rows;
};

const CCursorArt kArrow{32512,
                        {0, 0},
                        {"X", "XX", "XoX", "XooX", "XoooX", "XooooX", "XoooooX", "XooooooX", "XoooooooX", "XooooooooX",
                         "XoooooXXXXX", "XooXooX", "XoX XooX", "XX  XooX", "X    XooX", "     XooX", "      XX"}};
const CCursorArt kHand{
    32649,
    {5, 0},
    {"     XX", "    XooX", "    XooX", "    XooX", "    XooXXX", "    XooXooXXX", " XX XooXooXooXX",
     "XooXXooXooXooXoX", "XoooXooooooooooX", " XooXoooooooooooX", "  XoXoooooooooooX", "  XooooooooooooX",
     "   XoooooooooooX", "    XoooooooooX", "    XooooooooX", "     XooooooX", "     XXXXXXXX"}};
const CCursorArt kIBeam{32513,
                        {3, 8},
                        {"XXX XXX", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X",
                         "   X", "   X", "   X", "   X", "   X", "XXX XXX"}};
const CCursorArt kWait{
    32514,
    {6, 9},
    {"XXXXXXXXXXXXX", "XoooooooooooX", " XoooooooooX", "  XoooooooX", "   XoooooX", "    XoooX", "     XoX",
     "    XoooX", "   XoooooX", "  XoooooooX", " XoooooooooX", "XoooooooooooX", "XXXXXXXXXXXXX"}};
const CCursorArt kCross{
    32515,
    {7, 7},
    {"       X", "       X", "       X", "       X", "       X", "       X", "       X", "XXXXXXXXXXXXXXX", "       X",
     "       X", "       X", "       X", "       X", "       X", "       X"}};
const CCursorArt kSizeAll{32646,
                          {7, 7},
                          {"       X", "      XXX", "     X X X", "       X", "       X", "  X    X    X",
                           " X     X     X", "XXXXXXXXXXXXXXX", " X     X     X", "  X    X    X", "       X",
                           "       X", "     X X X", "      XXX", "       X"}};
const CCursorArt kNo{
    32648,
    {7, 7},
    {"    XXXXXXX", "  XXoooooooXX", " XooXX   XXooX", " XoXooX     XoX", "XoX  XooX    XoX", "XoX    XooX  XoX",
     "XoX      XooX XoX", " XoX      XooXoX", " XooXX    XXooX", "  XXoooooooXX", "    XXXXXXX"}};

CIconObject FromArt(const CCursorArt& art) {
  CIconObject icon;
  icon.m_nSystemCursor = art.m_nId;
  icon.m_hotSpot = art.m_hotSpot;
  for (const char* row : art.m_rows) icon.m_nWidth = std::max<int>(icon.m_nWidth, static_cast<int>(strlen(row)));
  icon.m_nHeight = static_cast<int>(art.m_rows.size());
  icon.m_picture.assign(static_cast<size_t>(icon.m_nWidth) * icon.m_nHeight, 0);
  icon.m_mask.assign(icon.m_picture.size(), 0xFFFFFF);
  for (int y = 0; y < icon.m_nHeight; ++y) {
    const char* row = art.m_rows[static_cast<size_t>(y)];
    for (int x = 0; row[x]; ++x) {
      const size_t i = static_cast<size_t>(y) * icon.m_nWidth + x;
      if (row[x] != 'X' && row[x] != 'o') continue;
      icon.m_mask[i] = 0;
      icon.m_picture[i] = row[x] == 'o' ? 0xFFFFFF : 0;
    }
  }
  return icon;
}

CIconObject FromResource(const CIconResource& resource, UINT id) {
  CIconObject icon;
  icon.m_nResourceId = id;
  icon.m_nWidth = resource.m_image.m_nWidth;
  icon.m_nHeight = resource.m_image.m_nHeight;
  icon.m_picture = resource.m_image.m_pixels;
  icon.m_mask.resize(icon.m_picture.size());
  for (size_t i = 0; i < icon.m_picture.size(); ++i) {
    const bool transparent = i < resource.m_mask.size() && resource.m_mask[i];
    icon.m_mask[i] = transparent ? 0xFFFFFF : 0;
    if (transparent) icon.m_picture[i] = 0;
  }
  return icon;
}

// Handles are slot keys: index + 1 in the low 20 bits, the generation above them.
class CIconTable {
 public:
  HICON Insert(CIconObject icon) {
    CSlotTable<CIconObject>::Key key{};
    if (!m_table.Insert(std::make_shared<CIconObject>(std::move(icon)), &key)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return reinterpret_cast<HICON>((static_cast<uintptr_t>(key.generation) << 20) | (key.index + 1));
  }
  std::shared_ptr<CIconObject> Find(HICON handle) const {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if ((value & 0xFFFFF) == 0) return nullptr;
    return m_table.Find({(value & 0xFFFFF) - 1, static_cast<uint32_t>(value >> 20)});
  }
  // The shared handle of a key, made once.
  template <class Make>
  HICON Shared(std::pair<uintptr_t, UINT> key, Make&& make) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_shared.find(key);
    if (found != m_shared.end()) return found->second;
    HICON handle = make();
    if (handle) m_shared.emplace(key, handle);
    return handle;
  }

 private:
  CSlotTable<CIconObject> m_table{1u << 16};
  std::mutex m_lock;
  std::map<std::pair<uintptr_t, UINT>, HICON> m_shared;
};

CIconTable& Table() {
  static CIconTable* table = new CIconTable;
  return *table;
}

std::shared_ptr<CResourceModule> ModuleFor(HINSTANCE instance) {
  auto module = instance ? LookupResourceModule(instance) : GetCurrentResourceModule();
  if (!module) SetLastError(ERROR_INVALID_HANDLE);
  return module;
}

HICON LoadModuleIcon(HINSTANCE instance, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto module = ModuleFor(instance);
  if (!module) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  return Table().Shared({reinterpret_cast<uintptr_t>(module->GetHandle()), id}, [&]() -> HICON {
    const CIconResource* resource = module->FindIcon(id);
    if (!resource) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return Table().Insert(FromResource(*resource, id));
  });
}

// Draws one of the icon's two bitmaps with the raster operation.
void Transfer(HDC target, int x, int y, int cx, int cy, const CIconObject& icon, const std::vector<uint32_t>& pixels,
              DWORD rop) {
  HBITMAP bitmap = CreateBitmapFromPixels(icon.m_nWidth, icon.m_nHeight, pixels.data(), icon.m_nWidth * 4);
  HDC memory = CreateCompatibleDC(target);
  HGDIOBJ old = SelectObject(memory, bitmap);
  StretchBlt(target, x, y, cx, cy, memory, 0, 0, icon.m_nWidth, icon.m_nHeight, rop);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

}  // namespace

bool GetIconSize(HICON handle, SIZE* size, POINT* hotSpot) {
  const auto icon = Table().Find(handle);
  if (!icon) return false;
  if (size) *size = SIZE{icon->m_nWidth, icon->m_nHeight};
  if (hotSpot) *hotSpot = icon->m_hotSpot;
  return true;
}

UINT GetSystemCursorId(HCURSOR cursor) {
  const auto icon = Table().Find(cursor);
  return icon ? icon->m_nSystemCursor : 0;
}

UINT GetIconResourceId(HICON handle) {
  const auto icon = Table().Find(handle);
  return icon ? icon->m_nResourceId : 0;
}

}  // namespace host

HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName) { return host::LoadModuleIcon(hInstance, lpIconName); }

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (hInstance) return host::LoadModuleIcon(hInstance, lpCursorName);
  const UINT id = IS_INTRESOURCE(lpCursorName) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(lpCursorName)) : 0;
  for (const host::CCursorArt* art :
       {&host::kArrow, &host::kHand, &host::kIBeam, &host::kWait, &host::kCross, &host::kSizeAll, &host::kNo}) {
    if (art->m_nId != id) continue;
    return host::Table().Shared({0, id}, [art] { return host::Table().Insert(host::FromArt(*art)); });
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

BOOL DestroyIcon(HICON hIcon) {
  if (host::Table().Find(hIcon)) return TRUE;
  SetLastError(ERROR_INVALID_CURSOR_HANDLE);
  return FALSE;
}

BOOL DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH, UINT diFlags) {
  const auto icon = host::Table().Find(hIcon);
  if (!icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  const bool defaultSize = (diFlags & DI_DEFAULTSIZE) != 0;
  const int cx = cxWidth ? cxWidth : defaultSize ? host::kDefaultIconSize : icon->m_nWidth;
  const int cy = cyWidth ? cyWidth : defaultSize ? host::kDefaultIconSize : icon->m_nHeight;
  const bool mask = (diFlags & DI_MASK) != 0, image = (diFlags & DI_IMAGE) != 0;
  if (mask) host::Transfer(hdc, xLeft, yTop, cx, cy, *icon, icon->m_mask, image ? SRCAND : SRCCOPY);
  if (image) host::Transfer(hdc, xLeft, yTop, cx, cy, *icon, icon->m_picture, mask ? SRCINVERT : SRCCOPY);
  return TRUE;
}

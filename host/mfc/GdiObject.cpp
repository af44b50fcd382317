#include "host/mfc/GdiObject.h"

#include <memory>
#include <unordered_map>

#include "host/resources/ResourceModule.h"

namespace {
struct CTempGdi {
  std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> objects;
  void Clear() {
    // Temporary wrappers never own their handles.
    for (auto& [h, o] : objects) o->m_hObject = nullptr;
    objects.clear();
  }
  ~CTempGdi() { Clear(); }
};
thread_local CTempGdi t_gdi;
}  // namespace

namespace host {
void DeleteTempGdiMaps() { t_gdi.Clear(); }
}  // namespace host

BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (!h) return FALSE;
  DeleteObject();
  m_hObject = h;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ h = Detach();
  return ::DeleteObject(h);
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
  if (!h) return nullptr;
  auto& slot = t_gdi.objects[h];
  if (!slot) {
    // The wrapper has the object's kind, so that the caller may cast it to that class.
    switch (::GetObjectType(h)) {
      case OBJ_FONT: slot = std::make_unique<CFont>(); break;
      case OBJ_BITMAP: slot = std::make_unique<CBitmap>(); break;
      case OBJ_PEN: slot = std::make_unique<CPen>(); break;
      case OBJ_BRUSH: slot = std::make_unique<CBrush>(); break;
      default: slot = std::make_unique<CGdiObject>(); break;
    }
    slot->m_hObject = h;
  }
  return slot.get();
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR face, CDC*) {
  LOGFONT lf{};
  lf.lfHeight = -((pointSizeTenths * 96 + 360) / 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face ? face : "");
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(id))); }

CSize CBitmap::GetBitmapSize() const {
  BITMAP bm{};
  if (!GetBitmap(&bm)) return CSize();
  return CSize(bm.bmWidth, bm.bmHeight);
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(bitmapId)) return FALSE;
  const CSize size = bitmap.GetBitmapSize();
  if (!Create(cx, size.cy, ILC_COLOR24 | ILC_MASK, size.cx / std::max(1, cx), grow)) return FALSE;
  if (ImageList_AddMasked(m_hImageList, bitmap, mask) < 0) {
    DeleteImageList();
    return FALSE;
  }
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  return ImageList_Destroy(h);
}

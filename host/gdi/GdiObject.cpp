/*
 * Creates and describes pens, brushes, fonts and bitmaps behind Win32 style handles, and converts
 * bitmap pixels between the layouts callers use and cairo's 32-bit RGB24 surfaces. The creating
 * functions build a shared object and register it for a handle; later calls look the handle up and
 * hold the shared pointer while they work. A DIB has the caller's bits and usually a cairo surface
 * shadowing them, so access to its pixels runs in order: Prepare (bits to surface), drawing or
 * reading, then Commit (surface to bits) after a change. Stock objects are built together on first
 * use and are not deleted.
 */
#include "host/gdi/GdiObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/gdi/DcObject.h"
#include "host/gdi/GdiObjects.h"
#include "host/win/WinError.h"

namespace host {

// A 5-5-5 pixel as 0x00RRGGBB, each channel's top bits repeated into its low bits so that
// 0x7FFF is white.
uint32_t Expand555(uint32_t v) {
  // Widens 5 bits to 8 so that both ends of the range are reached: 0x1F gives 0xF8 | 0x07 = 255,
  // 0x10 gives 0x80 | 0x04 = 132, and 0 stays 0. A plain shift would stop at 248.
  auto e = [](uint32_t c) { return (c << 3) | (c >> 2); };
  return (e((v >> 10) & 0x1F) << 16) | (e((v >> 5) & 0x1F) << 8) | e(v & 0x1F);
}

// The kind passed here must match the class in the template argument, as the object is handed out
// as that type. The returned pointer keeps the object alive even if its handle is unregistered
// while the caller still uses it.
std::shared_ptr<CPenObject> LookupPen(HGDIOBJ h) { return LookupGdiAs<CPenObject>(h, EGdiKind::Pen); }
std::shared_ptr<CBrushObject> LookupBrush(HGDIOBJ h) { return LookupGdiAs<CBrushObject>(h, EGdiKind::Brush); }
std::shared_ptr<CFontObject> LookupFont(HGDIOBJ h) { return LookupGdiAs<CFontObject>(h, EGdiKind::Font); }
std::shared_ptr<CBitmapObject> LookupBitmap(HGDIOBJ h) { return LookupGdiAs<CBitmapObject>(h, EGdiKind::Bitmap); }

namespace {

HGDIOBJ RegisterStock(std::shared_ptr<CGdiObject> object) {
  // Set before registration, so that DeleteObject can't meet the handle of a stock object that is
  // not yet marked.
  object->m_bStock = true;
  return RegisterGdiObject(std::move(object));
}

std::shared_ptr<CBrushObject> MakeSolidBrush(COLORREF colour) {
  auto brush = std::make_shared<CBrushObject>();
  brush->m_nStyle = BS_SOLID;
  // The colour stays in COLORREF order, 0x00BBGGRR, unlike the 0x00RRGGBB pixels in the bitmaps.
  // The top byte carries flags in a COLORREF and is dropped.
  brush->m_colour = colour & 0x00FFFFFF;
  return brush;
}

// By the GDI convention a negative height is the character height and a positive one the cell
// height, so -11 and 16 are measured differently.
LOGFONT MakeLogFont(int height, int weight, const char* face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so a longer name is cut but
  // still ends in a zero.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// The stock handles, indexed by the Win32 stock constants with DC_PEN as the highest. Slots that
// the constructor doesn't fill stay null, and GetStockHandle passes that null on.
struct CStockObjects {
  HGDIOBJ m_handles[DC_PEN + 1] = {};
  // The same object that DEFAULT_GUI_FONT refers to, kept here so that GetDefaultFont can return
  // it without a handle lookup.
  std::shared_ptr<CFontObject> m_defaultFont;

  CStockObjects() {
    m_handles[WHITE_BRUSH] = RegisterStock(MakeSolidBrush(RGB(255, 255, 255)));
    m_handles[LTGRAY_BRUSH] = RegisterStock(MakeSolidBrush(RGB(192, 192, 192)));
    m_handles[GRAY_BRUSH] = RegisterStock(MakeSolidBrush(RGB(128, 128, 128)));
    m_handles[DKGRAY_BRUSH] = RegisterStock(MakeSolidBrush(RGB(64, 64, 64)));
    m_handles[BLACK_BRUSH] = RegisterStock(MakeSolidBrush(RGB(0, 0, 0)));
    auto nullBrush = std::make_shared<CBrushObject>();
    nullBrush->m_nStyle = BS_NULL;
    m_handles[NULL_BRUSH] = RegisterStock(nullBrush);
    m_handles[WHITE_PEN] = RegisterStock(std::make_shared<CPenObject>(PS_SOLID, 0, RGB(255, 255, 255)));
    m_handles[BLACK_PEN] = RegisterStock(std::make_shared<CPenObject>(PS_SOLID, 0, RGB(0, 0, 0)));
    m_handles[NULL_PEN] = RegisterStock(std::make_shared<CPenObject>(PS_NULL, 0, 0));
    // The dialog font of the control boxes, also standing in for the other stock fonts.
    m_defaultFont = std::make_shared<CFontObject>(MakeLogFont(-11, FW_NORMAL, "Tahoma"));
    m_handles[DEFAULT_GUI_FONT] = RegisterStock(m_defaultFont);
    m_handles[SYSTEM_FONT] = RegisterStock(std::make_shared<CFontObject>(MakeLogFont(16, FW_BOLD, "Tahoma")));
    m_handles[ANSI_VAR_FONT] = RegisterStock(std::make_shared<CFontObject>(MakeLogFont(-11, FW_NORMAL, "Arial")));
    // Shares the handle of another slot instead of registering a second object, so the two indices
    // compare equal. The slot copied from must be filled first; the same goes for the two fixed
    // fonts below.
    m_handles[DEVICE_DEFAULT_FONT] = m_handles[SYSTEM_FONT];
    auto fixed = std::make_shared<CFontObject>(MakeLogFont(-12, FW_NORMAL, "Courier New"));
    m_handles[OEM_FIXED_FONT] = RegisterStock(fixed);
    m_handles[ANSI_FIXED_FONT] = m_handles[OEM_FIXED_FONT];
    m_handles[SYSTEM_FIXED_FONT] = m_handles[OEM_FIXED_FONT];
    m_handles[DC_BRUSH] = RegisterStock(MakeSolidBrush(RGB(255, 255, 255)));
    m_handles[DC_PEN] = RegisterStock(std::make_shared<CPenObject>(PS_SOLID, 0, RGB(0, 0, 0)));
  }
};

CStockObjects& Stock() {
  // A function-local static is initialised once even when several threads arrive together, so the
  // first caller builds the whole set and the others wait for it.
  static CStockObjects* stock = new CStockObjects;  // never destroyed, like the objects it holds
  return *stock;
}

}  // namespace

HGDIOBJ GetStockHandle(int index) {
  // DC_PEN is the last valid index because the array has DC_PEN + 1 slots.
  if (index < 0 || index > DC_PEN) return nullptr;
  return Stock().m_handles[index];
}

std::shared_ptr<CFontObject> GetDefaultFont() { return Stock().m_defaultFont; }

// ---- Bitmaps

CBitmapObject::~CBitmapObject() {
  // The surface goes first: for a shared DIB it draws directly into m_pBits, which must outlive
  // it. Either pointer may be missing if creation stopped halfway.
  if (m_pSurface) cairo_surface_destroy(m_pSurface);
  std::free(m_pBits);
}

// Makes a bitmap whose pixels live in a cairo surface of 32 bits per pixel, whatever bitsPixel
// says; the depth is merely recorded for later conversion and reporting. Returns null for an empty
// or oversized bitmap or when cairo fails.
std::shared_ptr<CBitmapObject> CBitmapObject::CreateDevice(int width, int height, int bitsPixel) {
  // The limit also keeps the size arithmetic within an int: at 32 bits a row is at most 65536
  // bytes, and 65536 * 16384 is 2^30.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  auto bitmap = std::make_shared<CBitmapObject>();
  bitmap->m_nWidth = width;
  bitmap->m_nHeight = height;
  bitmap->m_nBitsPixel = bitsPixel;
  bitmap->m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // On failure cairo returns a surface in an error state, not null, so the status has to be asked
  // for. The destructor releases that surface when the pointer goes out of scope.
  if (cairo_surface_status(bitmap->m_pSurface) != CAIRO_STATUS_SUCCESS) return nullptr;
  return bitmap;
}

// Makes a DIB with its own zeroed bits in the layout the header describes, and gives their address
// to the caller through bitsOut. The bits belong to the bitmap and are freed with it. On failure
// it returns null and leaves bitsOut untouched.
std::shared_ptr<CBitmapObject> CBitmapObject::CreateDib(const BITMAPINFO* info, void** bitsOut) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return nullptr;
  if (h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) return nullptr;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
    return nullptr;
  int width = h.biWidth;
  // A negative height marks a top-down layout, with the first row in memory at the top of the
  // image; a positive one is bottom-up.
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (width > 16384 || height > 16384) return nullptr;
  auto bitmap = CreateDevice(width, height, h.biBitCount);
  if (!bitmap) return nullptr;
  bitmap->m_bDib = true;
  bitmap->m_bTopDown = h.biHeight < 0;
  bitmap->m_dwCompression = h.biCompression;
  // Rows are padded to 4 bytes. A 24-bit row of 5 pixels has 120 bits: (120 + 31) / 32 = 4 words,
  // so 16 bytes for 15 bytes of pixels.
  bitmap->m_nDibStride = ((width * h.biBitCount + 31) / 32) * 4;
  const auto* colours = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  if (h.biBitCount == 16) {
    if (h.biCompression == BI_BITFIELDS) {
      std::memcpy(bitmap->m_masks, colours, sizeof(bitmap->m_masks));
      bool is565 = bitmap->m_masks[0] == 0xF800 && bitmap->m_masks[1] == 0x07E0 && bitmap->m_masks[2] == 0x001F;
      bool is555 = bitmap->m_masks[0] == 0x7C00 && bitmap->m_masks[1] == 0x03E0 && bitmap->m_masks[2] == 0x001F;
      // Just these two mask sets are accepted, which lets Prepare and Commit tell them apart by
      // the green mask alone.
      if (!is565 && !is555) return nullptr;
    } else {
      bitmap->m_masks[0] = 0x7C00;
      bitmap->m_masks[1] = 0x03E0;
      bitmap->m_masks[2] = 0x001F;
    }
  }
  if (h.biBitCount == 8) {
    // A count of 0 means a full table of 256 colours. The table is always made 256 entries long,
    // with the ones not supplied left black, so every byte in the bits is a valid index.
    DWORD count = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : 256;
    bitmap->m_colourTable.resize(256, 0);
    const auto* quads = reinterpret_cast<const RGBQUAD*>(colours);
    for (DWORD i = 0; i < count; ++i)
      bitmap->m_colourTable[i] = (quads[i].rgbRed << 16) | (quads[i].rgbGreen << 8) | quads[i].rgbBlue;
  }
  // Zeroed memory matters, since the caller can read the bits before anything is drawn.
  size_t size = static_cast<size_t>(bitmap->m_nDibStride) * height;
  bitmap->m_pBits = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!bitmap->m_pBits) return nullptr;
  if (h.biBitCount == 32 && bitmap->m_bTopDown && h.biCompression == BI_RGB) {
    // The layout is cairo's own: draw straight into the caller's bits.
    cairo_surface_destroy(bitmap->m_pSurface);
    // This surface doesn't own the memory it draws into. With 32 bits per pixel the DIB stride is
    // width * 4, a stride cairo accepts for this format.
    bitmap->m_pSurface =
        cairo_image_surface_create_for_data(bitmap->m_pBits, CAIRO_FORMAT_RGB24, width, height, bitmap->m_nDibStride);
    // With one copy of the pixels there is nothing to convert, so this flag makes Prepare return
    // at once and Commit skip its copy back.
    bitmap->m_bShared = true;
  } else {
    // Zero bits are black (index 0 for 8 bits): the shadow starts as that.
    bitmap->Prepare(RECT{0, 0, width, height});
  }
  if (bitsOut) *bitsOut = bitmap->m_pBits;
  return bitmap;
}

// Address of row y of the surface, counted from the top of the image even for a bottom-up DIB. The
// range of y is not checked. Code using it flushes the surface before touching the pixels and
// marks it dirty after changing them, or cairo could work from stale contents.
uint32_t* CBitmapObject::Row(int y) const {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_pSurface) + static_cast<ptrdiff_t>(y) * GetStride());
}

namespace {

inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
// Green has 6 bits in 5-6-5: 0x20 gives 0x80 | 0x02 = 130 and 0x3F gives 255.
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// Intersects the rectangle with the bitmap and returns false if nothing is left. In that case out
// may hold inverted edges and must not be used.
bool ClipToBitmap(const CBitmapObject& b, const RECT& in, RECT* out) {
  out->left = std::max<LONG>(in.left, 0);
  out->top = std::max<LONG>(in.top, 0);
  out->right = std::min<LONG>(in.right, b.m_nWidth);
  out->bottom = std::min<LONG>(in.bottom, b.m_nHeight);
  return out->right > out->left && out->bottom > out->top;
}

}  // namespace

// Refreshes the surface from the DIB bits within the rectangle. It is needed before drawing or
// reading because the caller owns a pointer to the bits and may have written to them since the
// last call. Device bitmaps have no separate bits, so for them it does nothing.
void CBitmapObject::Prepare(const RECT& rect) {
  if (!m_bDib || m_bShared) return;
  RECT r;
  if (!ClipToBitmap(*this, rect, &r)) return;
  cairo_surface_flush(m_pSurface);
  bool is565 = m_masks[1] == 0x07E0;
  for (int y = r.top; y < r.bottom; ++y) {
    // Surface rows run from the top, so a bottom-up DIB is read in reverse: with 10 rows, y = 0 is
    // memory row 9.
    const uint8_t* src = m_pBits + static_cast<ptrdiff_t>(m_bTopDown ? y : m_nHeight - 1 - y) * m_nDibStride;
    uint32_t* dst = Row(y);
    for (int x = r.left; x < r.right; ++x) {
      uint32_t p = 0;
      switch (m_nBitsPixel) {
        case 8:
          p = m_colourTable[src[x]];
          break;
        case 16: {
          // Assembled from bytes, low byte first, so the result doesn't depend on the host's byte
          // order or on alignment.
          uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
          if (is565)
            p = (Expand5((v >> 11) & 0x1F) << 16) | (Expand6((v >> 5) & 0x3F) << 8) | Expand5(v & 0x1F);
          else
            p = (Expand5((v >> 10) & 0x1F) << 16) | (Expand5((v >> 5) & 0x1F) << 8) | Expand5(v & 0x1F);
          break;
        }
        case 24:
          p = (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x];
          break;
        case 32:
          p = (src[4 * x + 2] << 16) | (src[4 * x + 1] << 8) | src[4 * x];
          break;
      }
      dst[x] = p;
    }
  }
  // Tells cairo that these pixels were changed behind its back; only the clipped rectangle was
  // written.
  cairo_surface_mark_dirty_rectangle(m_pSurface, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Carries what was drawn in the rectangle back to the bitmap's real format. The rectangle should
// have been through Prepare first, as the bits inside it are overwritten from the surface, touched
// by drawing or not.
void CBitmapObject::Commit(const RECT& rect) {
  RECT r;
  if (!ClipToBitmap(*this, rect, &r)) return;
  // Drawing can leave any colour on the surface, so a monochrome bitmap is reduced in place
  // through MonoOf. There are no outside bits to update, hence the return.
  if (IsMono()) {
    cairo_surface_flush(m_pSurface);
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = Row(y);
      for (int x = r.left; x < r.right; ++x) row[x] = MonoOf(row[x]);
    }
    cairo_surface_mark_dirty_rectangle(m_pSurface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    return;
  }
  if (!m_bDib || m_bShared) return;
  cairo_surface_flush(m_pSurface);
  bool is565 = m_masks[1] == 0x07E0;
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* dst = m_pBits + static_cast<ptrdiff_t>(m_bTopDown ? y : m_nHeight - 1 - y) * m_nDibStride;
    const uint32_t* src = Row(y);
    for (int x = r.left; x < r.right; ++x) {
      // The top byte of an RGB24 pixel is undefined in cairo and must not leak into the colour or
      // the lookup key of NearestIndex.
      uint32_t p = src[x] & 0xFFFFFF;
      uint32_t red = p >> 16, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      switch (m_nBitsPixel) {
        case 8:
          // The surface itself keeps the exact colour until the next Prepare reads the chosen
          // index back through the table.
          dst[x] = NearestIndex(p);
          break;
        case 16: {
          // Keeps the top bits of each channel, which exactly undoes the widening in Prepare. For
          // 0x0080FF, 5-6-5 gives (32 << 5) | 31 = 0x041F and 5-5-5 gives (16 << 5) | 31 = 0x021F.
          uint32_t v = is565 ? ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3)
                             : ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
          dst[2 * x] = static_cast<uint8_t>(v);
          dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24:
          dst[3 * x] = static_cast<uint8_t>(blue);
          dst[3 * x + 1] = static_cast<uint8_t>(green);
          dst[3 * x + 2] = static_cast<uint8_t>(red);
          break;
        case 32:
          dst[4 * x] = static_cast<uint8_t>(blue);
          dst[4 * x + 1] = static_cast<uint8_t>(green);
          dst[4 * x + 2] = static_cast<uint8_t>(red);
          dst[4 * x + 3] = 0;
          break;
      }
    }
  }
}

// Must follow a change to m_colourTable: NearestIndex remembers its answers, and old ones would
// point at colours that have moved.
void CBitmapObject::ColourTableChanged() { m_nearest.clear(); }

// Finds the table entry with the smallest squared RGB distance and remembers it, since the search
// runs over the whole table and drawings repeat few colours. Of equally near entries the lowest
// index wins. An empty table gives 0.
uint8_t CBitmapObject::NearestIndex(uint32_t rgb) {
  auto found = m_nearest.find(rgb);
  if (found != m_nearest.end()) return found->second;
  int best = 0;
  long bestDistance = -1;
  int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
  for (size_t i = 0; i < m_colourTable.size(); ++i) {
    uint32_t c = m_colourTable[i];
    long dr = r - static_cast<int>(c >> 16), dg = g - static_cast<int>((c >> 8) & 0xFF), db = b - static_cast<int>(c & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
      // An exact match can't be beaten, so the search ends.
      if (d == 0) break;
    }
  }
  m_nearest.emplace(rgb, static_cast<uint8_t>(best));
  return static_cast<uint8_t>(best);
}

// Makes a 32-bit device bitmap from 0x00RRGGBB pixels, top row first. The stride is in bytes, not
// pixels, and the pixels are copied, so the caller may free them afterwards.
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels, int stride) {
  auto bitmap = CBitmapObject::CreateDevice(width, height, 32);
  if (!bitmap || !pixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  cairo_surface_flush(bitmap->m_pSurface);
  for (int y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * stride);
    uint32_t* dst = bitmap->Row(y);
    for (int x = 0; x < width; ++x) dst[x] = src[x] & 0xFFFFFF;
  }
  cairo_surface_mark_dirty(bitmap->m_pSurface);
  return static_cast<HBITMAP>(RegisterGdiObject(bitmap));
}

bool GetBitmapSize(HBITMAP hbm, SIZE* out) {
  auto bitmap = LookupBitmap(hbm);
  if (!bitmap || !out) return false;
  *out = SIZE{bitmap->m_nWidth, bitmap->m_nHeight};
  return true;
}

// Reads "face:height:weight:italic:charset", so "Tahoma:-11:700:0:0" gives height -11 and weight
// 700, not italic, charset 0. All four numbers are required. Once both pointers are known to be
// non-null, a failure leaves out zeroed, never partly filled.
bool ParseFontSpec(const char* spec, LOGFONT* out) {
  if (!spec || !out) return false;
  *out = LOGFONT{};
  const char* colon = std::strchr(spec, ':');
  // Rejects an empty name and one that would leave no room for the closing zero: a name has at
  // most LF_FACESIZE - 1 characters.
  if (!colon || colon == spec || colon - spec >= LF_FACESIZE) return false;
  char face[LF_FACESIZE] = {};
  std::memcpy(face, spec, static_cast<size_t>(colon - spec));
  long values[4];
  const char* p = colon + 1;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    values[i] = std::strtol(p, &end, 10);
    // strtol leaves end at the start when it finds no digits, which tells a missing number from a
    // real 0.
    if (end == p) return false;
    if (i < 3) {
      if (*end != ':') return false;
      p = end + 1;
    } else {
      while (*end == ' ') ++end;
      // After the last number nothing but spaces may follow, so a fifth field or stray text fails
      // the whole spec.
      if (*end != 0) return false;
    }
  }
  std::memcpy(out->lfFaceName, face, sizeof(face));
  out->lfHeight = static_cast<LONG>(values[0]);
  out->lfWeight = static_cast<LONG>(values[1]);
  out->lfItalic = values[2] ? 1 : 0;
  out->lfCharSet = static_cast<BYTE>(values[3]);
  return true;
}

}  // namespace host

using namespace host;

HGDIOBJ GetStockObject(int i) {
  HGDIOBJ h = GetStockHandle(i);
  if (!h) SetLastError(ERROR_INVALID_PARAMETER);
  return h;
}

// Unregisters the handle and thereby gives up the table's hold on the object; code that already
// looked it up can finish with it. Device contexts are refused here, as they are not deleted
// through this call.
BOOL DeleteObject(HGDIOBJ ho) {
  EGdiKind kind = GetGdiHandleKind(ho);
  if (kind == EGdiKind::None || kind == EGdiKind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto object = LookupGdiObject(ho);
  if (!object) return FALSE;
  // Deleting a stock object reports success and does nothing, so callers can delete a brush
  // without knowing where it came from, such as the one CreateBrushIndirect returns for BS_NULL.
  if (object->m_bStock) return TRUE;
  // An object still selected somewhere stays registered, and the caller has to deselect it before
  // trying again.
  if (object->m_nSelected.load() > 0) return FALSE;
  return UnregisterGdiObject(ho) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ h) {
  auto object = LookupGdiObject(h);
  if (!object) return 0;
  switch (object->GetKind()) {
    case EGdiKind::Pen: return OBJ_PEN;
    case EGdiKind::Brush: return OBJ_BRUSH;
    case EGdiKind::Font: return OBJ_FONT;
    case EGdiKind::Bitmap: return OBJ_BITMAP;
    case EGdiKind::Region: return OBJ_REGION;
    case EGdiKind::Palette: return OBJ_PAL;
    case EGdiKind::Dc: return static_cast<const CDcObject&>(*object).m_bScreen ? OBJ_DC : OBJ_MEMDC;
    default: return 0;
  }
}

int GetObject(HGDIOBJ h, int c, LPVOID pv) {
  auto object = LookupGdiObject(h);
  if (!object) return 0;
  // Shared ending of the cases below: without a buffer it returns the size needed, otherwise it
  // copies as much as fits in c bytes and returns that count. A c of 0 or less copies nothing.
  auto copyOut = [&](const void* data, int size) -> int {
    if (!pv) return size;
    int n = std::min(c, size);
    if (n <= 0) return 0;
    std::memcpy(pv, data, static_cast<size_t>(n));
    return n;
  };
  switch (object->GetKind()) {
    case EGdiKind::Pen: {
      auto pen = std::static_pointer_cast<CPenObject>(object);
      LOGPEN lp{static_cast<UINT>(pen->m_nStyle), POINT{pen->m_nWidth, 0}, pen->m_colour};
      return copyOut(&lp, sizeof(lp));
    }
    case EGdiKind::Brush: {
      auto brush = std::static_pointer_cast<CBrushObject>(object);
      LOGBRUSH lb{brush->m_nStyle, brush->m_colour, static_cast<ULONG_PTR>(brush->m_nHatch)};
      return copyOut(&lb, sizeof(lb));
    }
    case EGdiKind::Font: {
      auto font = std::static_pointer_cast<CFontObject>(object);
      return copyOut(&font->m_logFont, sizeof(LOGFONT));
    }
    case EGdiKind::Bitmap: {
      auto bitmap = std::static_pointer_cast<CBitmapObject>(object);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = bitmap->m_nWidth;
      ds.dsBm.bmHeight = bitmap->m_nHeight;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(bitmap->m_nBitsPixel);
      if (bitmap->m_bDib) {
        ds.dsBm.bmWidthBytes = bitmap->m_nDibStride;
        // Points at the bitmap's own memory, not a copy, so it is valid only while the bitmap
        // exists.
        ds.dsBm.bmBits = bitmap->m_pBits;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = bitmap->m_nWidth;
        ds.dsBmih.biHeight = bitmap->m_bTopDown ? -bitmap->m_nHeight : bitmap->m_nHeight;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = static_cast<WORD>(bitmap->m_nBitsPixel);
        ds.dsBmih.biCompression = bitmap->m_dwCompression;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(bitmap->m_nDibStride * bitmap->m_nHeight);
        ds.dsBmih.biClrUsed = bitmap->m_nBitsPixel == 8 ? 256 : 0;
        std::memcpy(ds.dsBitfields, bitmap->m_masks, sizeof(ds.dsBitfields));
        // A buffer with room for a whole DIBSECTION gets one, and a size query reports that size.
        // A smaller buffer falls through to the plain BITMAP below, which is the first member.
        if (c >= static_cast<int>(sizeof(DIBSECTION)) || !pv) return copyOut(&ds, sizeof(DIBSECTION));
      } else {
        // Device bitmaps: rows padded to 2 bytes.
        ds.dsBm.bmWidthBytes = ((bitmap->m_nWidth * bitmap->m_nBitsPixel + 15) / 16) * 2;
      }
      return copyOut(&ds.dsBm, sizeof(BITMAP));
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  // Drops the end cap, join and type bits that may be combined with the style.
  int style = iStyle & PS_STYLE_MASK;
  if (style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int width = std::max(0, cWidth);
  // Windows draws dashed and dotted pens only one pixel wide; wider ones become solid.
  if (width > 1 && (style == PS_DASH || style == PS_DOT || style == PS_DASHDOT || style == PS_DASHDOTDOT))
    style = PS_SOLID;
  return static_cast<HPEN>(RegisterGdiObject(std::make_shared<CPenObject>(style, width, color & 0x00FFFFFF)));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(RegisterGdiObject(host::MakeSolidBrush(color)));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The hatch colour is masked like that of a solid brush; the pattern index is in range after the
  // check above.
  auto brush = std::make_shared<CBrushObject>();
  brush->m_nStyle = BS_HATCHED;
  brush->m_colour = color & 0x00FFFFFF;
  brush->m_nHatch = iHatch;
  return static_cast<HBRUSH>(RegisterGdiObject(brush));
}

// Copies an 8 by 8 tile out of the bitmap, so the brush doesn't depend on it afterwards and the
// bitmap may be changed or deleted.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  auto bitmap = LookupBitmap(hbm);
  if (!bitmap) return nullptr;
  auto brush = std::make_shared<CBrushObject>();
  brush->m_nStyle = BS_PATTERN;
  brush->m_bMonoPattern = bitmap->IsMono();
  // Held across Prepare and the copy, so that another thread taking the same lock can't change the
  // surface in between.
  std::lock_guard<std::recursive_mutex> guard(bitmap->m_lock);
  bitmap->Prepare(RECT{0, 0, 8, 8});
  cairo_surface_flush(bitmap->m_pSurface);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      brush->m_pattern[y * 8 + x] = bitmap->Row(y % bitmap->m_nHeight)[x % bitmap->m_nWidth] & 0xFFFFFF;
  return static_cast<HBRUSH>(RegisterGdiObject(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    // For a pattern brush lbHatch carries the bitmap handle instead of a hatch index.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HFONT CreateFontIndirect(const LOGFONT* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HFONT>(RegisterGdiObject(std::make_shared<CFontObject>(*lplf)));
}

HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                 DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                 DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONT lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = bItalic ? 1 : 0;
  lf.lfUnderline = bUnderline ? 1 : 0;
  lf.lfStrikeOut = bStrikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // The structure starts zeroed, so the name is terminated even when it is cut, and a null name
  // leaves it empty.
  if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

// Makes a device bitmap and, if bits are given, converts them from top-down rows. Without bits it
// stays black, as cairo clears a new image surface.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 8 && nBitCount != 16 && nBitCount != 24 && nBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = CBitmapObject::CreateDevice(nWidth, nHeight, static_cast<int>(nBitCount));
  if (!bitmap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpBits) {
    // Rows here are padded to 2 bytes, not 4 as in a DIB: 17 pixels of 1 bit need (17 + 15) / 16 *
    // 2 = 4 bytes, 16 pixels need 2.
    int stride = ((nWidth * static_cast<int>(nBitCount) + 15) / 16) * 2;
    const auto* bytes = static_cast<const uint8_t*>(lpBits);
    cairo_surface_flush(bitmap->m_pSurface);
    for (int y = 0; y < nHeight; ++y) {
      const uint8_t* src = bytes + static_cast<ptrdiff_t>(y) * stride;
      uint32_t* dst = bitmap->Row(y);
      for (int x = 0; x < nWidth; ++x) {
        uint32_t p = 0;
        switch (nBitCount) {
          // The leftmost pixel is the highest bit: x = 10 tests byte 1 with mask 0x80 >> 2 = 0x20.
          // A set bit is white.
          case 1: p = (src[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0; break;
          case 8: p = src[x] * 0x010101u; break;  // a grey ramp, having no palette
          case 16: {
            uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
            p = Expand555(v);
            break;
          }
          case 24: p = (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x]; break;
          case 32: p = (src[4 * x + 2] << 16) | (src[4 * x + 1] << 8) | src[4 * x]; break;
        }
        dst[x] = p;
      }
    }
    cairo_surface_mark_dirty(bitmap->m_pSurface);
  }
  return static_cast<HBITMAP>(RegisterGdiObject(bitmap));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
  // Cleared first so that the caller sees null on every failure below.
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || hSection || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = CBitmapObject::CreateDib(pbmi, ppvBits);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = static_cast<HBITMAP>(RegisterGdiObject(bitmap));
  // If no handle was given out, the bitmap dies with the local pointer and takes its bits along,
  // so the address must not reach the caller.
  if (!h && ppvBits) *ppvBits = nullptr;
  return h;
}

namespace {

// Row size of a DIB layout.
int DibStride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

// Copies rows of the bitmap into the caller's buffer in the layout of the caller's header, or,
// without a buffer, just fills in header fields. Returns the number of rows handled, or the
// bitmap's height for a query.
int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  auto bitmap = LookupBitmap(hbm);
  if (!bitmap) return 0;
  if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (!lpvBits) {
    // A bit count of 0 asks for the bitmap's own format; otherwise the caller's format is kept and
    // just the image size is computed for it.
    if (h.biBitCount == 0) {
      h.biWidth = bitmap->m_nWidth;
      h.biHeight = bitmap->m_nHeight;
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(bitmap->m_nBitsPixel == 1 ? 1 : (bitmap->m_bDib ? bitmap->m_nBitsPixel : 32));
      h.biCompression = BI_RGB;
    }
    h.biSizeImage = static_cast<DWORD>(DibStride(bitmap->m_nWidth, h.biBitCount) * bitmap->m_nHeight);
    return bitmap->m_nHeight;
  }
  int bits = h.biBitCount;
  if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || h.biCompression != BI_RGB || h.biWidth <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int width = std::min<int>(h.biWidth, bitmap->m_nWidth);
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  // Follows the width in the header, not the clipped width, because it describes the caller's
  // buffer.
  int stride = DibStride(h.biWidth, bits);
  // Must come before the subtraction below, which is unsigned and would wrap. With 10 rows, start
  // 8 and 5 lines asked for, 2 are copied.
  if (start >= static_cast<UINT>(height)) return 0;
  int lines = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(height) - start));

  // An 8-bit target maps every pixel to the nearest colour of the caller's table.
  std::vector<uint32_t> table;
  // Remembers answers for this call alone, as the table belongs to the caller and may differ next
  // time.
  std::unordered_map<uint32_t, uint8_t> nearest;
  if (bits == 8) {
    DWORD count = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : 256;
    for (DWORD i = 0; i < count; ++i)
      table.push_back((lpbmi->bmiColors[i].rgbRed << 16) | (lpbmi->bmiColors[i].rgbGreen << 8) | lpbmi->bmiColors[i].rgbBlue);
  }
  auto nearestIndex = [&](uint32_t p) -> uint8_t {
    auto it = nearest.find(p);
    if (it != nearest.end()) return it->second;
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < table.size(); ++i) {
      long dr = static_cast<long>(p >> 16) - static_cast<long>(table[i] >> 16);
      long dg = static_cast<long>((p >> 8) & 0xFF) - static_cast<long>((table[i] >> 8) & 0xFF);
      long db = static_cast<long>(p & 0xFF) - static_cast<long>(table[i] & 0xFF);
      long d = dr * dr + dg * dg + db * db;
      if (bestD < 0 || d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
      }
    }
    nearest.emplace(p, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
  };

  std::lock_guard<std::recursive_mutex> guard(bitmap->m_lock);
  bitmap->Prepare(RECT{0, 0, bitmap->m_nWidth, bitmap->m_nHeight});
  cairo_surface_flush(bitmap->m_pSurface);
  auto* out = static_cast<uint8_t*>(lpvBits);
  for (int i = 0; i < lines; ++i) {
    // Line (start + i) of the caller's layout, counted from its first row in memory.
    int memoryRow = static_cast<int>(start) + i;
    // Counted with the header's height, not the bitmap's: for a bottom-up layout of 10 rows, start
    // 2 begins at image row 7.
    int imageRow = topDown ? memoryRow : height - 1 - memoryRow;
    uint8_t* dst = out + static_cast<ptrdiff_t>(i) * stride;
    // Clears the padding as well as columns to the right of the bitmap. Rows below the bitmap stay
    // zero too, and still count in the result.
    std::memset(dst, 0, static_cast<size_t>(stride));
    if (imageRow >= bitmap->m_nHeight) continue;
    const uint32_t* src = bitmap->Row(imageRow);
    for (int x = 0; x < width; ++x) {
      uint32_t p = src[x] & 0xFFFFFF;
      switch (bits) {
        case 8: dst[x] = table.empty() ? 0 : nearestIndex(p); break;
        case 16: {
          // Keeps the top 5 bits of each channel: 0xFF8000 becomes (31 << 10) | (16 << 5) =
          // 0x7E00.
          uint32_t v = (((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F);
          dst[2 * x] = static_cast<uint8_t>(v);
          dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24:
          dst[3 * x] = static_cast<uint8_t>(p);
          dst[3 * x + 1] = static_cast<uint8_t>(p >> 8);
          dst[3 * x + 2] = static_cast<uint8_t>(p >> 16);
          break;
        case 32: std::memcpy(dst + 4 * x, &p, 4); break;
      }
    }
  }
  return lines;
}

// The reverse of GetDIBits, with the same row numbering: converts the caller's rows onto the
// surface, then commits them to the bitmap's format. Rows and columns outside the bitmap are
// ignored but still counted in the result.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  auto bitmap = LookupBitmap(hbm);
  if (!bitmap) return 0;
  if (!lpbmi || !lpBits || ColorUse != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  int bits = h.biBitCount;
  if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || h.biCompression != BI_RGB || h.biWidth <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int width = std::min<int>(h.biWidth, bitmap->m_nWidth);
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  int stride = DibStride(h.biWidth, bits);
  if (start >= static_cast<UINT>(height)) return 0;
  int lines = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(height) - start));
  DWORD colours = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : 256;
  std::lock_guard<std::recursive_mutex> guard(bitmap->m_lock);
  // The whole bitmap is committed at the end, so all of it has to be current first; otherwise rows
  // not covered by this call would be overwritten with stale pixels.
  bitmap->Prepare(RECT{0, 0, bitmap->m_nWidth, bitmap->m_nHeight});
  cairo_surface_flush(bitmap->m_pSurface);
  const auto* in = static_cast<const uint8_t*>(lpBits);
  for (int i = 0; i < lines; ++i) {
    int memoryRow = static_cast<int>(start) + i;
    int imageRow = topDown ? memoryRow : height - 1 - memoryRow;
    if (imageRow >= bitmap->m_nHeight) continue;
    const uint8_t* src = in + static_cast<ptrdiff_t>(i) * stride;
    uint32_t* dst = bitmap->Row(imageRow);
    for (int x = 0; x < width; ++x) {
      uint32_t p = 0;
      switch (bits) {
        case 8: {
          // An index beyond the colours supplied falls back to entry 0 instead of reading past the
          // caller's table.
          const RGBQUAD& q = lpbmi->bmiColors[src[x] < colours ? src[x] : 0];
          p = (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
          break;
        }
        case 16: {
          uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
          p = Expand555(v);
          break;
        }
        case 24: p = (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x]; break;
        case 32: p = (src[4 * x + 2] << 16) | (src[4 * x + 1] << 8) | src[4 * x]; break;
      }
      dst[x] = p;
    }
  }
  cairo_surface_mark_dirty(bitmap->m_pSurface);
  bitmap->Commit(RECT{0, 0, bitmap->m_nWidth, bitmap->m_nHeight});
  return lines;
}

BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  auto bitmap = LookupBitmap(hbit);
  if (!bitmap || !lpsize) return FALSE;
  *lpsize = SIZE{0, 0};  // the dimension set by SetBitmapDimensionEx, never set here
  return TRUE;
}

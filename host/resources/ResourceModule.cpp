/*
 * Parses a checksummed resource bundle into a module's tables and serves strings and bitmaps from
 * them through Win32-style calls. Handles, the built-in module and the current module sit in one
 * registry under one mutex. Parsing and PNG decoding happen up front, so a module enters the
 * registry complete, and later lookups only search its maps. A null handle leads to the current
 * module, or to the built-in one while none is set. The mutex is not recursive and both the
 * module's constructor and destructor take it, so modules must be built and released outside it.
 */
#include "host/resources/ResourceModule.h"

#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"
#include "host/kernel/HostLog.h"
#include "host/resources/BundleFormat.h"
#include "host/win/WinError.h"

namespace host {

namespace {

// Live modules by instance handle. Handles are small counters, never reused, so a handle of a
// module that is gone names nothing.
struct CModuleRegistry {
  std::mutex m_lock;
  std::map<uintptr_t, std::weak_ptr<CResourceModule>> m_modules;
  // Starts above zero because a null handle means the current module in ModuleFor. The first
  // module gets 0x10000, the next 0x10001.
  uintptr_t m_nNext = 0x10000;
  std::shared_ptr<CResourceModule> m_builtIn;
  std::shared_ptr<CResourceModule> m_current;
};

// Allocated once and not freed, so a module released during program exit can still lock the mutex
// in its destructor.
CModuleRegistry& Registry() {
  static CModuleRegistry* registry = new CModuleRegistry;
  return *registry;
}

// Read position over PNG bytes it does not own. m_nPos must stay at or below m_nSize, or the
// subtraction in ReadPng would wrap.
struct CPngSource {
  const uint8_t* m_pData;
  size_t m_nSize;
  size_t m_nPos;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<CPngSource*>(closure);
  // Compares with what is left instead of adding to the position, so a huge length cannot
  // overflow. A short read fails whole and leaves the position where it was.
  if (source->m_nSize - source->m_nPos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->m_pData + source->m_nPos, length);
  source->m_nPos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Bitmaps are drawn on the screen, which is at most 8192 pixels wide and high (CScreen::Resize).
// A larger bitmap, or bitmaps that together hold more pixels than that screen, are refused
// before anything is decoded: a few kilobytes of compressed PNG could otherwise claim gigabytes.
constexpr uint32_t kMaxBitmapSide = 8192;
// 67,108,864 pixels, which is 256 MiB at four bytes a pixel. Bitmaps and icons share this one
// budget.
constexpr uint64_t kMaxBitmapPixels = static_cast<uint64_t>(kMaxBitmapSide) * kMaxBitmapSide;

// The size a PNG's header (its first chunk, IHDR) gives; false when it has none.
bool PngSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, 4 of
  // width and 4 of height. The size test comes first so that both comparisons stay inside the
  // data.
  if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  auto bigEndian = [&](size_t at) {
    // Each high byte is widened before its shift, so a top byte of 0x80 or more does not land in
    // the sign bit of an int. The bytes 00 00 01 2C give 300.
    return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
  };
  *width = bigEndian(16);
  *height = bigEndian(20);
  return true;
}

// Decodes a PNG into 0x00RRGGBB pixels. Without a mask, transparent pixels (which bitmaps cannot
// hold) are laid over white, unpremultiplied. With one, a pixel at least half covered is opaque
// (mask 0, its own colour) and any other is transparent (mask 1, black), as an icon draws them.
bool DecodePng(const uint8_t* data, size_t size, CBitmapResource* out, std::vector<uint8_t>* mask) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  CPngSource source{data, size, 0};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadPng, &source);
  // On failure cairo returns an error surface, not null, so the status has to be asked and the
  // surface is destroyed on this path too.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  cairo_format_t format = cairo_image_surface_get_format(image);
  // Cairo requires a flush before the pixels are read directly. Rows are then found by the stride,
  // which is in bytes and may be more than the width needs.
  cairo_surface_flush(image);
  const unsigned char* pixels = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  out->m_nWidth = w;
  out->m_nHeight = h;
  out->m_pixels.resize(static_cast<size_t>(w) * h);
  // Starts with every pixel opaque; the loop marks only the transparent ones.
  if (mask) mask->assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = 0;
      if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
        // Cairo stores each pixel as a 32-bit word in native byte order, so the shifts below find
        // alpha and the colours on any machine.
        p = reinterpret_cast<const uint32_t*>(pixels + y * stride)[x];
        if (mask && format == CAIRO_FORMAT_ARGB32) {
          const uint32_t a = p >> 24;
          // Handling low alpha here also keeps zero out of the division below. Alpha 127 becomes
          // transparent and 128 opaque.
          if (a < 128) {
            (*mask)[static_cast<size_t>(y) * w + x] = 1;
            p = 0;
          } else {
            // Undo the premultiplication.
            auto channel = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 0xFF) * 255 / a); };
            // With alpha 128 a stored channel of 64 becomes 64 * 255 / 128 = 127, close to the
            // colour before premultiplication.
            p = (channel(16) << 16) | (channel(8) << 8) | channel(0);
          }
        } else if (format == CAIRO_FORMAT_ARGB32) {
          uint32_t a = p >> 24;
          // Premultiplied colour plus white for the uncovered part.
          auto channel = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 0xFF) + (255 - a)); };
          // With alpha 128 a stored channel of 64 becomes 64 + 127 = 191. A fully transparent
          // pixel, stored as 0, becomes 255 in each channel, which is white.
          p = (channel(16) << 16) | (channel(8) << 8) | channel(0);
        }
      } else if (format == CAIRO_FORMAT_A8) {
        // Coverage is turned into grey on white: 255 gives black and 0 gives white. The
        // multiplication copies the value into all three channels, so 55 becomes 200 and then
        // 0xC8C8C8.
        uint32_t v = 255 - pixels[y * stride + x];
        p = v * 0x010101u;
      }
      // Clears the top byte, which cairo leaves undefined in RGB24 pixels.
      out->m_pixels[static_cast<size_t>(y) * w + x] = p & 0xFFFFFF;
    }
  }
  cairo_surface_destroy(image);
  return true;
}

}  // namespace

// Fills the module's private tables as its friend. A failed read can leave some tables filled, so
// the caller must drop the module, as FromBundle does.
class CBundleReader {
 public:
  static bool Read(CResourceModule& module, const uint8_t* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) {
      if (error) *error = why;
      return false;
    };
    if (size < bundle::kHeaderSize || std::memcmp(data, bundle::kMagic, 4) != 0) return fail("not a resource bundle");
    // The 12 bytes after the magic are three 32-bit fields: version, payload size and checksum.
    bundle::CReader header(data + 4, 12);
    uint32_t version = 0, payloadSize = 0, checksum = 0;
    header.U32(&version);
    header.U32(&payloadSize);
    header.U32(&checksum);
    if (version != bundle::kVersion) return fail("bundle version " + std::to_string(version) + " is not supported");
    // The size must match exactly, so extra bytes after the payload are refused as well as missing
    // ones. The subtraction cannot wrap because the size was tested against the header above.
    if (payloadSize != size - bundle::kHeaderSize) return fail("bundle is truncated");
    const uint8_t* payload = data + bundle::kHeaderSize;
    uLong crc = crc32(0L, Z_NULL, 0);
    // The checksum covers the payload only. It is checked before any table is parsed.
    crc = crc32(crc, payload, payloadSize);
    if (static_cast<uint32_t>(crc) != checksum) return fail("bundle checksum does not match");
    bundle::CReader r(payload, payloadSize);
    uint32_t count = 0;
    if (!r.U32(&count) || count > bundle::kMaxItems) return fail("bad string table");
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t id;
      std::string text;
      if (!r.U32(&id) || !r.Text(&text)) return fail("bad string table");
      // emplace keeps the first entry and reports a repeated id, which makes the whole bundle
      // fail.
      if (!module.m_strings.emplace(id, std::move(text)).second) return fail("duplicate string " + std::to_string(id));
    }
    if (!r.U32(&count) || count > bundle::kMaxItems) return fail("bad dialog table");
    for (uint32_t i = 0; i < count; ++i) {
      CDialogTemplate d;
      uint32_t id, style, exStyle, controls;
      int32_t x, y, cx, cy, points;
      // The fields have no tags, so this order is the format and must match what writes the
      // bundle. The chain stops at the first failed read.
      if (!r.U32(&id) || !r.U32(&style) || !r.U32(&exStyle) || !r.I32(&x) || !r.I32(&y) || !r.I32(&cx) ||
          !r.I32(&cy) || !r.I32(&points) || !r.Text(&d.m_strFontName) || !r.Text(&d.m_strCaption) ||
          !r.U32(&controls) || controls > bundle::kMaxItems)
        return fail("bad dialog " + std::to_string(id));
      d.m_nId = static_cast<int>(id);
      d.m_dwStyle = style;
      d.m_dwExStyle = exStyle;
      d.m_x = x;
      d.m_y = y;
      d.m_cx = cx;
      d.m_cy = cy;
      d.m_nPointSize = points;
      for (uint32_t k = 0; k < controls; ++k) {
        CDialogControl c;
        int32_t cid;
        uint32_t cstyle, cex;
        if (!r.Text(&c.m_strClass) || !r.Text(&c.m_strText) || !r.I32(&cid) || !r.U32(&cstyle) || !r.U32(&cex) ||
            !r.I32(&c.m_x) || !r.I32(&c.m_y) || !r.I32(&c.m_cx) || !r.I32(&c.m_cy))
          return fail("bad control in dialog " + std::to_string(id));
        c.m_nId = cid;
        c.m_dwStyle = cstyle;
        c.m_dwExStyle = cex;
        d.m_controls.push_back(std::move(c));
      }
      if (!module.m_dialogs.emplace(id, std::move(d)).second) return fail("duplicate dialog " + std::to_string(id));
    }
    // Both picture tables are checked for size before anything is decoded, against one budget.
    struct CStoredPng {
      uint32_t m_nId;
      const uint8_t* m_pPng;
      uint32_t m_nSize;
    };
    // Index 0 holds bitmaps and index 1 icons, in the order of kKinds and of the tables in the
    // bundle.
    std::vector<CStoredPng> stored[2];
    uint64_t pixels = 0;
    static const char* const kKinds[2] = {"bitmap", "icon"};
    for (int table = 0; table < 2; ++table) {
      const std::string kind = kKinds[table];
      if (!r.U32(&count) || count > bundle::kMaxItems) return fail("bad " + kind + " table");
      for (uint32_t i = 0; i < count; ++i) {
        CStoredPng b;
        uint32_t width, height;
        if (!r.U32(&b.m_nId) || !r.Blob(&b.m_pPng, &b.m_nSize)) return fail("bad " + kind + " table");
        const std::string name = kind + " " + std::to_string(b.m_nId);
        if (!PngSize(b.m_pPng, b.m_nSize, &width, &height)) return fail(name + " is not a readable PNG");
        if (width > kMaxBitmapSide || height > kMaxBitmapSide)
          return fail(name + " is larger than a screen (" + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels)");
        // The sum is 64 bits wide and tested after each picture. Two pictures of 6000 x 6000 pass
        // the side limit, but the second brings the sum to 72,000,000 and is refused.
        pixels += static_cast<uint64_t>(width) * height;
        if (pixels > kMaxBitmapPixels) return fail("the bitmaps hold more pixels than a screen (from " + name + " on)");
        stored[table].push_back(b);
      }
    }
    // Trailing data is refused here, before the cost of decoding.
    if (!r.AtEnd()) return fail("unexpected data after the icon table");
    // Bitmaps and icons go into separate maps, so a bitmap and an icon may share an id.
    for (const CStoredPng& b : stored[0]) {
      CBitmapResource bitmap;
      if (!DecodePng(b.m_pPng, b.m_nSize, &bitmap, nullptr))
        return fail("bitmap " + std::to_string(b.m_nId) + " is not a readable PNG");
      if (!module.m_bitmaps.emplace(b.m_nId, std::move(bitmap)).second)
        return fail("duplicate bitmap " + std::to_string(b.m_nId));
    }
    for (const CStoredPng& b : stored[1]) {
      CIconResource icon;
      if (!DecodePng(b.m_pPng, b.m_nSize, &icon.m_image, &icon.m_mask))
        return fail("icon " + std::to_string(b.m_nId) + " is not a readable PNG");
      if (!module.m_icons.emplace(b.m_nId, std::move(icon)).second)
        return fail("duplicate icon " + std::to_string(b.m_nId));
    }
    return true;
  }
};

CResourceModule::CResourceModule() {
  CModuleRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  // The number is used up even if parsing then fails. The module is not registered yet, because
  // the registry needs a shared_ptr to point to.
  m_hInstance = reinterpret_cast<HINSTANCE>(registry.m_nNext++);
}

// Takes the registry lock, so releasing the last reference while holding that lock would deadlock.
// For a module that failed to parse there is no entry and the erase does nothing.
CResourceModule::~CResourceModule() {
  CModuleRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  registry.m_modules.erase(reinterpret_cast<uintptr_t>(m_hInstance));
}

std::shared_ptr<CResourceModule> CResourceModule::FromBundle(const void* data, size_t size, std::string* error) {
  if (!data) {
    if (error) *error = "no bundle";
    return nullptr;
  }
  std::shared_ptr<CResourceModule> module(new CResourceModule);
  // Runs without the lock, because returning here destroys the module and its destructor takes it.
  if (!CBundleReader::Read(*module, static_cast<const uint8_t*>(data), size, error)) return nullptr;
  CModuleRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  // The registry holds a weak pointer, so being listed does not keep a module alive.
  registry.m_modules[reinterpret_cast<uintptr_t>(module->m_hInstance)] = module;
  return module;
}

// The pointer stays valid while the module lives, since the tables do not change after FromBundle.
// Callers must hold the module's shared_ptr while they use it. The same goes for the other lookups
// below.
const std::string* CResourceModule::FindString(UINT id) const {
  auto it = m_strings.find(id);
  return it == m_strings.end() ? nullptr : &it->second;
}

const CDialogTemplate* CResourceModule::FindDialog(UINT id) const {
  auto it = m_dialogs.find(id);
  return it == m_dialogs.end() ? nullptr : &it->second;
}

const CIconResource* CResourceModule::FindIcon(UINT id) const {
  auto it = m_icons.find(id);
  return it == m_icons.end() ? nullptr : &it->second;
}

const CBitmapResource* CResourceModule::FindBitmap(UINT id) const {
  auto it = m_bitmaps.find(id);
  return it == m_bitmaps.end() ? nullptr : &it->second;
}

HBITMAP CResourceModule::CreateBitmap(UINT id) const {
  const CBitmapResource* b = FindBitmap(id);
  if (!b) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Rows are packed with no padding, so the stride is four bytes a pixel: 1200 for a width of 300.
  return CreateBitmapFromPixels(b->m_nWidth, b->m_nHeight, b->m_pixels.data(), b->m_nWidth * 4);
}

// Takes no lock, so a module is named before it is made current.
void CResourceModule::SetName(std::string name, std::string languageCode) {
  m_strName = std::move(name);
  m_strLanguageCode = std::move(languageCode);
}

std::shared_ptr<CResourceModule> LookupResourceModule(HINSTANCE hInstance) {
  CModuleRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  auto it = registry.m_modules.find(reinterpret_cast<uintptr_t>(hInstance));
  // lock() gives null when the last reference is gone but the destructor has not yet erased the
  // entry.
  return it == registry.m_modules.end() ? nullptr : it->second.lock();
}

namespace {

// Goes through FromBundle so that the empty module gets a handle and a registry entry like any
// other.
std::shared_ptr<CResourceModule> EmptyModule() {
  // An empty but valid bundle: header and four zero counts.
  bundle::CWriter payload;
  for (int table = 0; table < 4; ++table) payload.U32(0);
  bundle::CWriter all;
  all.Bytes(bundle::kMagic, 4);
  all.U32(bundle::kVersion);
  // The payload is four counts of four bytes, so 16 is written here.
  all.U32(static_cast<uint32_t>(payload.Get().size()));
  all.U32(static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), payload.Get().data(), static_cast<uInt>(payload.Get().size()))));
  all.Bytes(payload.Get().data(), payload.Get().size());
  auto module = CResourceModule::FromBundle(all.Get().data(), all.Get().size(), nullptr);
  module->SetName("built-in", "");
  return module;
}

}  // namespace

std::shared_ptr<CResourceModule> GetBuiltInResources() {
  CModuleRegistry& registry = Registry();
  {
    std::lock_guard<std::mutex> guard(registry.m_lock);
    if (registry.m_builtIn) return registry.m_builtIn;
  }
  // Built outside the lock, because the constructor and FromBundle both take it. Another thread
  // may set a built-in module meanwhile, hence the second test below. A spare one is released
  // after the guard, being declared before it.
  auto empty = EmptyModule();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  if (!registry.m_builtIn) registry.m_builtIn = empty;
  return registry.m_builtIn;
}

void RegisterBuiltInResources(const void* data, size_t size) {
  std::string error;
  auto module = CResourceModule::FromBundle(data, size, &error);
  if (!module) {
    Log(ELogLevel::Error, "Resources: the built-in bundle is unusable (%s)", error.c_str());
    return;
  }
  module->SetName("built-in", "");
  CModuleRegistry& registry = Registry();
  std::shared_ptr<CResourceModule> previousBuiltIn, previousCurrent;  // released after the lock
  std::lock_guard<std::mutex> guard(registry.m_lock);
  previousBuiltIn = registry.m_builtIn;
  previousCurrent = registry.m_current;
  // The current module follows the built-in one unless a language package was chosen.
  if (!registry.m_current || registry.m_current == registry.m_builtIn) registry.m_current = module;
  // Assigned after the test above, which has to compare the current module with the old built-in
  // one.
  registry.m_builtIn = module;
}

std::shared_ptr<CResourceModule> GetCurrentResourceModule() {
  CModuleRegistry& registry = Registry();
  {
    std::lock_guard<std::mutex> guard(registry.m_lock);
    if (registry.m_current) return registry.m_current;
  }
  // Called with the lock released, since it takes the same one. The result is not stored as
  // current.
  return GetBuiltInResources();
}

void SetCurrentResourceModule(std::shared_ptr<CResourceModule> module) {
  // Resolved before the guard below, because GetBuiltInResources takes the same lock.
  if (!module) module = GetBuiltInResources();
  CModuleRegistry& registry = Registry();
  std::shared_ptr<CResourceModule> previous;  // released after the lock: its destructor takes it
  std::lock_guard<std::mutex> guard(registry.m_lock);
  previous = std::move(registry.m_current);
  registry.m_current = std::move(module);
}

// The handle does not keep the module alive. Once the module is released, looking the handle up
// gives null.
HINSTANCE GetResourceHandle() { return GetCurrentResourceModule()->GetHandle(); }

bool SetResourceHandle(HINSTANCE hInstance) {
  // A null handle is refused here, as no module is registered under zero; it does not restore the
  // built-in module.
  auto module = LookupResourceModule(hInstance);
  if (!module) return false;
  SetCurrentResourceModule(module);
  return true;
}

namespace {

// Null means the handle names no live module and the error is already set, so callers can simply
// return.
std::shared_ptr<CResourceModule> ModuleFor(HINSTANCE hInstance) {
  if (!hInstance) return GetCurrentResourceModule();
  auto module = LookupResourceModule(hInstance);
  if (!module) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return module;
}

}  // namespace

}  // namespace host

int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto module = host::ModuleFor(hInstance);
  const std::string* text = module ? module->FindString(uID) : nullptr;
  if (cchBufferMax == 0) {
    // The string is kept alive by the module: the built-in one lives for the program.
    *reinterpret_cast<const char**>(lpBuffer) = text ? text->c_str() : nullptr;
    if (!text) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return text ? static_cast<int>(text->size()) : 0;
  }
  if (cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  lpBuffer[0] = 0;
  if (!text) {
    // Without a module, ModuleFor has already set ERROR_RESOURCE_DATA_NOT_FOUND, and that is left
    // in place.
    if (module) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // One byte is kept for the terminator, so a buffer of 1 receives only the empty string.
  size_t n = std::min(text->size(), static_cast<size_t>(cchBufferMax - 1));
  // Never end inside a UTF-8 sequence.
  while (n > 0 && n < text->size() && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) --n;
  // For "Grüße", 7 bytes in UTF-8, a buffer of 4 first gives n = 3. The byte there continues the
  // "ü", so n drops to 2 and "Gr" is copied.
  std::memcpy(lpBuffer, text->data(), n);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  // Resources are found by number only, so a value above 16 bits, which would be a pointer to a
  // name, counts as not found.
  if (!IS_INTRESOURCE(lpBitmapName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto module = host::ModuleFor(hInstance);
  if (!module) return nullptr;
  return module->CreateBitmap(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpBitmapName)));
}

HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  HBITMAP bitmap = LoadBitmap(hInst, name);
  if (!bitmap || (cx == 0 && cy == 0)) return bitmap;
  SIZE size;
  host::GetBitmapSize(bitmap, &size);
  // A zero side keeps the bitmap's own length, without scaling in proportion: a 32 x 16 bitmap
  // with cx 64 and cy 0 becomes 64 x 16.
  int w = cx ? cx : size.cx, h = cy ? cy : size.cy;
  if (w == size.cx && h == size.cy) return bitmap;
  HDC src = CreateCompatibleDC(nullptr);
  HDC dst = CreateCompatibleDC(nullptr);
  HBITMAP stretched = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ oldSrc = SelectObject(src, bitmap);
  HGDIOBJ oldDst = SelectObject(dst, stretched);
  StretchBlt(dst, 0, 0, w, h, src, 0, 0, size.cx, size.cy, SRCCOPY);
  // The old objects go back first, because GDI does not delete a bitmap that is still selected
  // into a device context.
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  // The caller receives only the stretched copy, so the original has to be deleted here.
  DeleteObject(bitmap);
  return stretched;
}

#include "host/gdi/Screen.h"

#include <cairo.h>

#include <algorithm>

#include "host/kernel/HostLog.h"

namespace host {
namespace {

// Past this many separate rectangles the damage collapses into its bounding box: uploading a
// little more is cheaper than tracking many pieces.
constexpr size_t kMaxDamageRects = 16;

bool Touches(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

RECT Bounds(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

CScreen::CScreen() { Resize(kDefaultWidth, kDefaultHeight); }

CScreen::~CScreen() {
  if (m_pSurface) cairo_surface_destroy(m_pSurface);
}

int CScreen::GetWidth() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_nWidth;
}

int CScreen::GetHeight() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_nHeight;
}

RECT CScreen::GetRect() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return RECT{0, 0, m_nWidth, m_nHeight};
}

unsigned CScreen::GetGeneration() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_nGeneration;
}

bool CScreen::Resize(int width, int height) {
  if (width < 1 || height < 1 || width > 8192 || height > 8192) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    Log(ELogLevel::Error, "Screen: cannot make a %dx%d image", width, height);
    return false;
  }
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_pSurface) cairo_surface_destroy(m_pSurface);
    m_pSurface = surface;  // cairo clears new image surfaces to zero: black
    m_nWidth = width;
    m_nHeight = height;
    ++m_nGeneration;
  }
  {
    std::lock_guard<std::mutex> guard(m_damageLock);
    m_damage.clear();
  }
  AddDamage(RECT{0, 0, width, height});
  return true;
}

cairo_surface_t* CScreen::GetSurface() const { return m_pSurface; }

void CScreen::AddDamage(const RECT& rect) {
  RECT r = rect;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, m_nWidth);
    r.bottom = std::min<LONG>(r.bottom, m_nHeight);
  }
  if (r.right <= r.left || r.bottom <= r.top) return;
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> guard(m_damageLock);
    bool wasEmpty = m_damage.empty();
    // Merge with every rectangle it touches, repeatedly, since a grown rectangle may now touch
    // others.
    bool merged = true;
    while (merged) {
      merged = false;
      for (size_t i = 0; i < m_damage.size(); ++i) {
        if (Touches(m_damage[i], r)) {
          r = Bounds(m_damage[i], r);
          m_damage.erase(m_damage.begin() + static_cast<ptrdiff_t>(i));
          merged = true;
          break;
        }
      }
    }
    m_damage.push_back(r);
    if (m_damage.size() > kMaxDamageRects) {
      RECT all = m_damage[0];
      for (const RECT& d : m_damage) all = Bounds(all, d);
      m_damage.assign(1, all);
    }
    if (wasEmpty) listener = m_damageListener;
  }
  if (listener) listener();
}

std::vector<RECT> CScreen::TakeDamage() {
  std::lock_guard<std::mutex> guard(m_damageLock);
  std::vector<RECT> damage;
  damage.swap(m_damage);
  return damage;
}

bool CScreen::HasDamage() const {
  std::lock_guard<std::mutex> guard(m_damageLock);
  return !m_damage.empty();
}

void CScreen::SetDamageListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> guard(m_damageLock);
  m_damageListener = std::move(listener);
}

bool CScreen::SaveAsPng(const char* path) const {
  if (!path) return false;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  cairo_surface_flush(m_pSurface);
  cairo_status_t status = cairo_surface_write_to_png(m_pSurface, path);
  if (status != CAIRO_STATUS_SUCCESS) {
    Log(ELogLevel::Warning, "Screen: cannot write \"%s\": %s", path, cairo_status_to_string(status));
    return false;
  }
  return true;
}

COLORREF CScreen::GetPixelColour(int x, int y) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return CLR_INVALID;
  cairo_surface_flush(m_pSurface);
  const unsigned char* data = cairo_image_surface_get_data(m_pSurface);
  int stride = cairo_image_surface_get_stride(m_pSurface);
  uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

CScreen& GetScreen() {
  static CScreen* screen = new CScreen;  // never destroyed: presenter and view threads may outlive main
  return *screen;
}

bool ReadPngColours(const char* path, int* width, int* height, std::vector<COLORREF>* colours) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  *width = cairo_image_surface_get_width(image);
  *height = cairo_image_surface_get_height(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  colours->clear();
  colours->reserve(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      colours->push_back(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
    }
  cairo_surface_destroy(image);
  return true;
}

}  // namespace host

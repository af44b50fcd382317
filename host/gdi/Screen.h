#pragma once
// The one screen image that every window draws into and the presenter shows.
//
// Writers (screen DCs, view threads blitting their memory DCs) and the presenter take the screen
// lock around every access to the pixels; the lock is recursive so that a caller may hold it
// across several drawing calls, each of which takes it again. What writers change is recorded
// as damage, which the presenter takes and uploads.

#include <functional>
#include <mutex>
#include <vector>

#include "host/gdi/GdiTypes.h"

// Cairo's surface type, declared as cairo.h does, so that users of the screen need not see Cairo.
typedef struct _cairo_surface cairo_surface_t;

namespace host {

class CScreen {
 public:
  // The sizes of the control box types; larger sizes hold a keypad surround.
  static constexpr int kDefaultWidth = 480;
  static constexpr int kDefaultHeight = 272;

  CScreen();
  ~CScreen();
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;

  int GetWidth() const;
  int GetHeight() const;
  RECT GetRect() const;

  // Replaces the image by a black one of the new size (the whole image becomes damage). Screen
  // DCs keep working and are clipped to the new size. False for a size outside 1..8192.
  bool Resize(int width, int height);

  // The image (CAIRO_FORMAT_RGB24, 32 bits a pixel, 0x00RRGGBB native-endian). The pointer and
  // the pixels may be used only while the lock is held; Resize replaces the surface.
  cairo_surface_t* GetSurface() const;

  std::recursive_mutex& GetLock() { return m_lock; }
  void Lock() { m_lock.lock(); }
  void Unlock() { m_lock.unlock(); }

  // Records a changed rectangle (screen coordinates), clipped to the image. Overlapping or
  // touching rectangles merge; past a small number the list collapses to its bounding box.
  void AddDamage(const RECT& rect);
  // The damage since the last call, and clears it.
  std::vector<RECT> TakeDamage();
  bool HasDamage() const;

  // Called (on the writer's thread, without the screen lock) when damage appears where there
  // was none, so a presenter can wake up. Null removes it.
  void SetDamageListener(std::function<void()> listener);

  // Writes the image as PNG; false with a log line when the file cannot be written.
  bool SaveAsPng(const char* path) const;

  // The colour of one pixel, CLR_INVALID outside the image.
  COLORREF GetPixelColour(int x, int y) const;

  // Raised by every Resize, so DCs notice a new surface.
  unsigned GetGeneration() const;

 private:
  mutable std::recursive_mutex m_lock;
  cairo_surface_t* m_pSurface = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  unsigned m_nGeneration = 0;
  mutable std::mutex m_damageLock;
  std::vector<RECT> m_damage;
  std::function<void()> m_damageListener;
};

CScreen& GetScreen();

// Reads a PNG file's colours row by row (alpha ignored), for comparing the screen with an image
// saved by SaveAsPng; false when the file cannot be read as PNG.
bool ReadPngColours(const char* path, int* width, int* height, std::vector<COLORREF>* colours);

}  // namespace host

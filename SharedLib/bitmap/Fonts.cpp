#include "SharedLib/bitmap/Fonts.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "SharedLib/platform/Layout.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/file/FileSystem.h"
#include "host/resources/ResourceModule.h"

namespace {

std::mutex g_fontLock;
HFONT g_fonts[kFontSlotCount] = {};

void TraceFontTextFailure(const char* fontText) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "Fontspec \"%s\" not understood, or font creation failed", fontText ? fontText : "");
}

}  // namespace

HFONT GetFontSlot(int slot) {
  if (slot < 0 || slot >= kFontSlotCount) return nullptr;
  std::lock_guard<std::mutex> hold(g_fontLock);
  return g_fonts[slot];
}

bool ParseFontSpec(const char* spec, LOGFONT* font) {
  if (!font) return false;
  *font = LOGFONT{};
  if (!spec) return false;
  const char* colon = std::strchr(spec, ':');
  const size_t faceLength = colon ? static_cast<size_t>(colon - spec) : std::strlen(spec);
  if (faceLength >= LF_FACESIZE) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "Fontspec \"%s\": the face name is longer than %d characters", spec, LF_FACESIZE - 1);
    return false;
  }
  char face[LF_FACESIZE] = {};
  int height = 0, weight = 0, italic = 0, charset = 0;
  if (std::sscanf(spec, "%31[^:]:%d:%d:%d:%d", face, &height, &weight, &italic, &charset) != 5) return false;
  std::memcpy(font->lfFaceName, face, sizeof face);
  font->lfHeight = height;
  font->lfWeight = weight;
  font->lfItalic = static_cast<BYTE>(italic);
  font->lfCharSet = static_cast<BYTE>(charset);
  return true;
}

bool CreateFontFromSpec(const char* spec, CFont* font) {
  if (!font) return false;
  font->DeleteObject();
  LOGFONT logFont;
  if (!ParseFontSpec(spec, &logFont)) return false;
  if (logFont.lfWeight != 0) logFont.lfWeight = FW_BOLD;
  logFont.lfHeight = -logFont.lfHeight;
  return font->CreateFontIndirect(&logFont) != FALSE;
}

std::string FormatFontSpec(const LOGFONT& font) {
  char text[LF_FACESIZE + 64];
  std::snprintf(text, sizeof text, "%s:%d:%d:%d:%d", font.lfFaceName, static_cast<int>(font.lfHeight),
                static_cast<int>(font.lfWeight), static_cast<int>(font.lfItalic), static_cast<int>(font.lfCharSet));
  return text;
}

int FindFontIndex(HFONT font) {
  std::lock_guard<std::mutex> hold(g_fontLock);
  for (int slot = 0; slot < kFontSlotCount; ++slot)
    if (font && g_fonts[slot] == font) return slot;
  return kFontSlotCount;
}

int GetAverageCharWidth(HWND window) {
  HFONT font = window ? reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0)) : nullptr;
  if (!font) return 0;
  HDC hdc = GetDC(window);
  if (!hdc) return 0;
  HGDIOBJ old = SelectObject(hdc, font);
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{0, 0};
  GetTextExtentPoint32(hdc, kLetters, 52, &size);
  SelectObject(hdc, old);
  ReleaseDC(window, hdc);
  return (static_cast<int>(size.cx) / 26 + 1) / 2;
}

int PixelsToDialogUnits(int pixels, int averageCharWidth) {
  return averageCharWidth > 0 ? (4 * pixels - 2) / averageCharWidth : 0;
}

namespace {
int ScaleByFactor(int value, double factor) {
  if (factor == 1.1) return value;
  return static_cast<int>(std::lround(value * factor / 1.1));
}
}  // namespace

int ScaleByHorizontalFactor(int value) { return ScaleByFactor(value, GetFontScale()); }
int ScaleByVerticalFactor(int value) { return ScaleByFactor(value, GetLargeFontScale()); }

HBITMAP LoadBitmapWithSize(UINT id, int* width, int* height) {
  HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(id));
  BITMAP info{};
  if (bitmap && GetObject(bitmap, sizeof info, &info)) {
    if (width) *width = info.bmWidth;
    if (height) *height = info.bmHeight;
  }
  return bitmap;
}

HBITMAP LoadBitmapResource(UINT id) { return LoadBitmapWithSize(id); }

BOOL CQM_Bitmap::LoadBitmapById(UINT id) {
  m_nResourceId = id;
  DeleteObject();
  HBITMAP bitmap = LoadBitmapResource(id);
  return bitmap ? Attach(bitmap) : FALSE;
}

void SetStaticBitmap(CStatic* control, UINT id, CQM_Bitmap* bitmap) {
  if (!control || !bitmap) return;
  bitmap->DeleteObject();
  bitmap->LoadBitmapById(id);
  HBITMAP previous = control->SetBitmap(static_cast<HBITMAP>(bitmap->m_hObject));
  if (previous && previous != bitmap->m_hObject) DeleteObject(previous);
}

BOOL CQM_ImageList::Load(UINT bitmapId, int imageWidth, int growCount, COLORREF mask) {
  m_nBitmapId = bitmapId;
  m_nImageWidth = imageWidth;
  m_nGrowCount = growCount;
  m_crMask = mask;
  return Create(bitmapId, imageWidth, growCount, mask);
}

bool CQM_ImageList::AddBitmap(UINT bitmapId) {
  CBitmap strip;
  HBITMAP bitmap = LoadBitmapResource(bitmapId);
  if (!bitmap) return false;
  strip.Attach(bitmap);
  return Add(&strip, m_crMask) >= 0;
}

bool SetFontFromSpec(int slot, const char* fontText) {
  if (slot < 0 || slot >= kFontSlotCount) {
    TraceFontTextFailure(fontText);
    return false;
  }
  CFont made;
  HFONT font = CreateFontFromSpec(fontText, &made) ? static_cast<HFONT>(made.Detach()) : nullptr;
  {
    std::lock_guard<std::mutex> hold(g_fontLock);
    if (g_fonts[slot]) DeleteObject(g_fonts[slot]);
    g_fonts[slot] = font;
  }
  if (!font) TraceFontTextFailure(fontText);
  return font != nullptr;
}

void DeleteFontSlots() {
  std::lock_guard<std::mutex> hold(g_fontLock);
  for (HFONT& font : g_fonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

std::string CResourceLookupBase::LookupString(UINT id) {
  const char* text = nullptr;
  const int length = LoadString(nullptr, id, reinterpret_cast<LPSTR>(&text), 0);
  return length > 0 && text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

namespace {
std::atomic<unsigned> g_fontTableGeneration{0};
}  // namespace

unsigned GetFontTableGeneration() { return g_fontTableGeneration.load(); }

void CResourceLookupBase::CreateFonts(const FontTable& table) {
  g_fontTableGeneration.fetch_add(1);
  for (const auto& [id, slot] : table) {
    const std::string fontText = LookupString(id);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "Creating font %s", fontText.c_str());
    SetFontFromSpec(slot, fontText.c_str());
  }
}

void CResourceLookupBase::CreateFonts() {
  FontTable table;
  BuildFontTable(&table);
  CreateFonts(table);
}

CQM_PeriodicTrigger::CQM_PeriodicTrigger(LONG periodMs) : m_lPeriod(periodMs) { Restart(); }

bool CQM_PeriodicTrigger::Restart() {
  m_dwLastTick = GetCurrentTickCount();
  return true;
}

bool CQM_PeriodicTrigger::HasElapsed() const {
  return static_cast<LONG>(GetCurrentTickCount() - m_dwLastTick) >= m_lPeriod;
}

bool FileExists(const char* path) {
  const DWORD attributes = path ? GetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

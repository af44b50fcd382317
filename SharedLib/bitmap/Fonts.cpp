#include "SharedLib/bitmap/Fonts.h"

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

bool CreateFontFromSpec(int slot, const char* fontText) {
  if (slot < 0 || slot >= kFontSlotCount) {
    TraceFontTextFailure(fontText);
    return false;
  }
  HFONT font = nullptr;
  LOGFONT logFont;
  if (host::ParseFontSpec(fontText, &logFont)) {
    // The third field is a bold flag; larger values are taken as a weight.
    if (logFont.lfWeight == 0) logFont.lfWeight = FW_NORMAL;
    if (logFont.lfWeight == 1) logFont.lfWeight = FW_BOLD;
    font = CreateFontIndirect(&logFont);
  }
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

void CResourceLookupBase::CreateFonts(const FontTable& table) {
  for (const auto& [id, slot] : table) {
    const std::string fontText = LookupString(id);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "Creating font %s", fontText.c_str());
    CreateFontFromSpec(slot, fontText.c_str());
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

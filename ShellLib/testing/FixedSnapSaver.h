#pragma once
// Test support: a screen snapshot saver with a fixed clock (19 December 2026, 05:04:03), a small
// picture in place of the screen and room on every disk unless told otherwise; and an owner of
// the screen description that has no windows. Header-only.

#include <string>
#include <utility>

#include "ShellLib/ScreenSnapSaver.h"

class CFixedSnapSaver : public CScreenSnapSaver {
 public:
  explicit CFixedSnapSaver(std::string sourceBranch = std::string(), std::string sourceRevision = std::string())
      : CScreenSnapSaver(nullptr, std::move(sourceBranch), std::move(sourceRevision), "Quenrix") {}
  SYSTEMTIME m_time{2026, 12, 6, 19, 5, 4, 3, 0};
  bool m_bRoom = true;

 protected:
  bool HasFreeSpace(const std::string&, ULONGLONG) override { return m_bRoom; }
  SYSTEMTIME GetUtcTime() override { return m_time; }
  bool CaptureScreen() override {
    m_gif.m_nWidth = 4;
    m_gif.m_nHeight = 2;
    m_gif.m_abPixels.assign(8, 1);
    m_gif.m_adwPalette = {0x000000, 0xFFFFFF};
    m_gif.m_bHasImage = true;
    return true;
  }
};

class CNoWindowsOwner : public CScreenDescriptionOwner {
 public:
  HWND GetTopManagedWindow(int* kind) override {
    *kind = kNoWindow;
    return nullptr;
  }
  bool GetFlashingMessage(CFlashingMessageDescription*) override { return false; }
  bool GetNewestTransientMessage(std::string*, std::string*) override { return false; }
  void AppendScreenDescription(std::string*, bool) override {}
};

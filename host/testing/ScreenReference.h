#pragma once
// Tests only: compares the screen image with a reference PNG pixel for pixel. With
// QUENRIX_UPDATE_REFERENCES=1 in the environment the reference is written instead; a mismatch
// leaves the image as drawn in a temporary folder and names it in the failure. With
// QUENRIX_LIST_CUT_TEXT=1 every comparison also lists the texts on the screen that run past an
// edge of their room (CutTextsOnScreen), for a census of a test program's screens. A screen on
// which a text shows that its drawer shortened to fit (a soft key's caption that lost letters to
// the key) fails every comparison.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Screen.h"
#include "host/testing/TemporaryFolder.h"
#include "host/user/WinUser.h"

namespace host::testing {

// The texts on the screen now that run past an edge of their control, or of the part of the
// screen the control's parents leave it, and so lose letters: "text" (window class) each.
// Only the texts that their drawer shortened, with shortenedOnly.
inline std::vector<std::string> CutTextsOnScreen(bool shortenedOnly = false) {
  std::vector<std::string> shown;
  for (const STextCut& cut : GetCutTexts()) {
    if (shortenedOnly && !cut.m_bShortened) continue;
    HWND window = static_cast<HWND>(const_cast<void*>(cut.m_pWindow));
    if (!::IsWindow(window) || !::IsWindowVisible(window)) continue;
    char className[64] = {};
    ::GetClassName(window, className, sizeof className);
    const std::string entry = "\"" + cut.m_strText + "\" (" + className + ")";
    if (std::find(shown.begin(), shown.end(), entry) == shown.end()) shown.push_back(entry);
  }
  return shown;
}

inline void ExpectNoCutTextOnScreen() {
  for (const std::string& cut : CutTextsOnScreen()) ADD_FAILURE() << "text cut at an edge: " << cut;
}

// Every screen compared with a reference holds no text that its drawer shortened.
inline void ExpectNoShortenedTextOnScreen(const std::string& where) {
  for (const std::string& cut : CutTextsOnScreen(true))
    ADD_FAILURE() << "text shortened to fit on " << where << ": " << cut;
}

// The pixels of the screen that differ from a reference picture read from a PNG, and the first
// of them in reading order; a reference that cannot be read or has another size than the screen
// counts every pixel as differing.
struct SScreenDifference {
  bool m_bRead = false;
  bool m_bSameSize = false;
  int m_nDiffering = 0;
  int m_nFirstX = -1, m_nFirstY = -1;
};
inline SScreenDifference CompareScreenWithFile(const std::string& reference) {
  const CScreen& screen = GetScreen();
  SScreenDifference difference;
  int width = 0, height = 0;
  std::vector<COLORREF> expected;
  difference.m_bRead = ReadPngColours(reference.c_str(), &width, &height, &expected);
  difference.m_bSameSize = difference.m_bRead && width == screen.GetWidth() && height == screen.GetHeight();
  if (!difference.m_bSameSize) {
    difference.m_nDiffering = screen.GetWidth() * screen.GetHeight();
    return difference;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (screen.GetPixelColour(x, y) != expected[static_cast<size_t>(y) * width + x] &&
          difference.m_nDiffering++ == 0) {
        difference.m_nFirstX = x;
        difference.m_nFirstY = y;
      }
  return difference;
}

// How many pixels of the screen differ from the reference picture (all of them when it cannot be
// read or has another size): for a test that looks until its screen shows the picture.
inline int PixelsDifferingFrom(const std::string& reference) { return CompareScreenWithFile(reference).m_nDiffering; }

// At most maxDiffering pixels may differ from the reference: for screens that show live values
// (a reading's last digit, a symbol a pixel further on) where the layout is what is checked.
inline void ExpectScreenMatchesFileWithin(const std::string& reference, int maxDiffering) {
  CScreen& screen = GetScreen();
  ExpectNoShortenedTextOnScreen(reference);
  if (getenv("QUENRIX_LIST_CUT_TEXT"))
    for (const std::string& cut : CutTextsOnScreen()) fprintf(stderr, "CUT %s: %s\n", reference.c_str(), cut.c_str());
  if (getenv("QUENRIX_UPDATE_REFERENCES")) {
    ASSERT_TRUE(screen.SaveAsPng(reference.c_str()));
    return;
  }
  const SScreenDifference difference = CompareScreenWithFile(reference);
  ASSERT_TRUE(difference.m_bRead) << "cannot read " << reference;
  EXPECT_TRUE(difference.m_bSameSize) << reference << " is not " << screen.GetWidth() << "x" << screen.GetHeight();
  if (difference.m_nDiffering > maxDiffering || !difference.m_bSameSize) {
    // The drawn screen stays for the developer to look at.
    const std::string folder = MakeTemporaryFolder("screenshot");
    const std::string name = reference.substr(reference.find_last_of('/') + 1);
    const std::string actual = folder.empty() ? name : folder + "/" + name;
    screen.SaveAsPng(actual.c_str());
    ADD_FAILURE() << difference.m_nDiffering << " pixels differ from " << reference << " (at most " << maxDiffering
                  << " may), first at (" << difference.m_nFirstX << ", " << difference.m_nFirstY
                  << "); drawn: " << actual;
  }
}

inline void ExpectScreenMatchesFile(const std::string& reference) { ExpectScreenMatchesFileWithin(reference, 0); }

}  // namespace host::testing

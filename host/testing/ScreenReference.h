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
  int width = 0, height = 0;
  std::vector<COLORREF> expected;
  ASSERT_TRUE(ReadPngColours(reference.c_str(), &width, &height, &expected)) << "cannot read " << reference;
  EXPECT_EQ(width, screen.GetWidth());
  EXPECT_EQ(height, screen.GetHeight());
  const bool sameSize = width == screen.GetWidth() && height == screen.GetHeight();
  int differing = 0, firstX = -1, firstY = -1;
  if (sameSize) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (screen.GetPixelColour(x, y) != expected[static_cast<size_t>(y) * width + x] && differing++ == 0) {
          firstX = x;
          firstY = y;
        }
  }
  if (differing > maxDiffering || !sameSize) {
    // The drawn screen stays for the developer to look at.
    const std::string folder = MakeTemporaryFolder("screenshot");
    const std::string name = reference.substr(reference.find_last_of('/') + 1);
    const std::string actual = folder.empty() ? name : folder + "/" + name;
    screen.SaveAsPng(actual.c_str());
    ADD_FAILURE() << differing << " pixels differ from " << reference << " (at most " << maxDiffering
                  << " may), first at (" << firstX << ", " << firstY << "); drawn: " << actual;
  }
}

inline void ExpectScreenMatchesFile(const std::string& reference) { ExpectScreenMatchesFileWithin(reference, 0); }

}  // namespace host::testing

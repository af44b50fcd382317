#pragma once
// Tests only: a foreground artist that keeps every polyline, polygon and text it hands to the
// device context (pixels, after clipping and transformation) and still draws them, with what it
// draws given by a callback. The view tests of the run screen and the views read the runs.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ShellLib/runscreen/NonThreadedArtist.h"
#include "host/gdi/Gdi.h"

class CRecordingArtist : public CNonThreadedForegroundArtist {
 public:
  struct CText {
    std::string m_strText;
    RECT m_rect;
    LONG m_nEscapement;  // of the font selected when it was drawn
  };
  using DrawFunction = std::function<void(CRecordingArtist& artist, CDC& dc)>;

  using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;

  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override {
    bounds = m_bounds;
    return bounds;
  }
  bool SetIntegerSpace(const CIntegerSpace& space) override {
    StoreIntegerSpace(space);
    return true;
  }
  void Draw(CDC& dc) override {
    ++m_nDraws;
    if (m_draw) m_draw(*this, dc);
  }
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecRuns.emplace_back(pixels, pixels + count);
    CNonThreadedForegroundArtist::DrawPolyline(dc, pixels, count);
  }
  void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_vecPolygons.emplace_back(pixels, pixels + count);
    CNonThreadedForegroundArtist::DrawPolygon(dc, pixels, count);
  }
  void DrawText(CDC& dc, const CString& text, const RECT& rect, UINT format) override {
    LOGFONT font{};
    GetObject(GetCurrentObject(dc.GetSafeHdc(), OBJ_FONT), sizeof(font), &font);
    m_vecTexts.push_back({std::string(static_cast<const char*>(text)), rect, font.lfEscapement});
    CNonThreadedForegroundArtist::DrawText(dc, text, rect, format);
  }

  void Forget() {
    m_vecRuns.clear();
    m_vecPolygons.clear();
    m_vecTexts.clear();
  }

  DrawFunction m_draw;
  CIntegerRect m_bounds;
  int m_nDraws = 0;
  std::vector<std::vector<CIntegerPoint>> m_vecRuns;
  std::vector<std::vector<CIntegerPoint>> m_vecPolygons;
  std::vector<CText> m_vecTexts;
};

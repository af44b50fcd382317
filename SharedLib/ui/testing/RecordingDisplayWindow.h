#pragma once
// Test helper: a display window drawn by the UI thread that asks for a fixed layout, fills itself
// with one colour and writes what it is told ("show A", "hide A", "advance A") into a shared
// journal. Header-only, for the tests of every library above the toolkit.

#include <string>

#include "SharedLib/ui/DisplayWindow.h"

namespace ui::testing {

class CRecordingDisplayWindow : public CDisplayWindow {
 public:
  CRecordingDisplayWindow(std::string name, int kind, int size, std::string* journal, COLORREF colour = RGB(0, 0, 255))
      : m_strName(std::move(name)), m_nKind(kind), m_nSize(size), m_pJournal(journal), m_crFill(colour) {}

  void Paint(CDC* dc, const CRect&) override {
    ++m_nPaints;
    dc->FillSolidRect(&GetSizeRect(), m_crFill);
  }
  void GetLayout(CDisplayWindowLayout* layout) override {
    layout->m_nKind = m_nKind;
    layout->m_nSize = m_nSize;
  }
  bool IsDrawnByUIThread() override { return true; }
  void OnShow() override { Note("show"); }
  void OnHide() override { Note("hide"); }
  bool OfferScreenAdvance() override {
    Note("advance");
    return m_bTakesAdvance;
  }
  void Describe(std::string* text) override {
    const CRect& r = GetSizeRect();
    *text += m_strName + " " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "\n";
  }

  bool m_bTakesAdvance = false;
  int m_nPaints = 0;

 private:
  void Note(const char* what) {
    if (!m_pJournal) return;
    if (!m_pJournal->empty()) *m_pJournal += ", ";
    *m_pJournal += std::string(what) + " " + m_strName;
  }

  std::string m_strName;
  int m_nKind;
  int m_nSize;
  std::string* m_pJournal;
  COLORREF m_crFill;
};

}  // namespace ui::testing

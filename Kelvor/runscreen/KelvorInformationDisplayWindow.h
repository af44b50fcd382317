#pragma once
// The grade program's information display window over the shared one
// (ShellLib/runscreen/InformationDisplayWindow.h).

#include "ShellLib/runscreen/InformationDisplayWindow.h"

class CDisplayLineSet;

// The item chosen for a 0-based line of a screen; an invalid line is logged and gives 0.
int KelvorRegInfoScreenItem(int screen, int line);

// The grade program's window: its lines come from the settings through the line factory, and on
// Info1 and Info2 it leaves the status windows' strip free while they can be shown.
class CKelvorInformationDisplayWindow final : public CInformationDisplayWindow {
 public:
  // Whether the status windows can be shown now (automatic controls or intelligent compaction).
  using CStatusStripQuery = bool (*)();

  CKelvorInformationDisplayWindow(int screen, CDisplayLineSet* lines);

  void Paint(CDC* dc, const CRect& rect) override;
  void OnSize(int width, int height) override;
  void OnInfoEvent(int code) override;
  void RebuildLines();

  // The text-item colour of the display settings on screens 0 to 4, white on the others.
  static COLORREF GetScreenBackColour(int screen);
  // Tests replace the answer; the program keeps the default, which reads the machine and controls.
  static void SetStatusStripQuery(CStatusStripQuery query);
  // The item-availability rule; none accepts every item.
  using CItemFilter = bool (*)(int item);
  static void SetItemFilter(CItemFilter filter);

 private:
  CDisplayLineSet* m_pLineSet;
  bool m_bSeparator = false;
  int m_nSeparatorX = 0;
  int m_nSeparatorTop = 0;
  int m_nSeparatorBottom = 0;
};

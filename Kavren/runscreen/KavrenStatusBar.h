#pragma once
// The paving run screen's status bar: the toolkit's bar with the four design offsets as text
// elements, each a value and an arrow icon: the horizontal and vertical offset on every machine,
// the slope and pitch offsets on kerb-and-gutter machines. Without a design each shows "N/A".
// UI thread only.

#include "SharedLib/ui/runscreen/GraphicalStatusBar.h"

namespace kavren {

class CKavrenStatusBar final : public CGraphicalStatusBar {
 public:
  // The text elements: which offset each shows depends on the machine (and a paver's mast).
  static constexpr int kElement155 = 155;
  static constexpr int kElement79 = 79;
  static constexpr int kElement238 = 238;
  static constexpr int kElement404 = 404;
  // The "Training" marker of a simulated start.
  static constexpr int kElementTraining = 900;
  static constexpr const char* kTrainingText = "Training";
  // Icon codes: style 5 in bits 8 to 11, the icon's index below.
  static constexpr int kIconBase = 1280;

  // The elements of Machine.MachineType: kerb and gutter 155, 79, 238, 404; paver 155, 79, 238.
  CKavrenStatusBar(UINT iconStripId, COLORREF background);

  // The offsets from the settings again, then a redraw (when the window exists).
  void Refresh();
  void SetDesignLoaded(bool loaded) { m_bDesignLoaded = loaded; }
  bool IsDesignLoaded() const { return m_bDesignLoaded; }
  // The "Training" marker at the left end of the bar, in yellow: on a simulated start the
  // operator sees at a glance that no real machine is being guided.
  void ShowTrainingMarker();

  void ShowHorizontalOffset();
  void ShowVerticalOffset();
  void ShowSlopeOffset();
  void ShowPitchOffset();

  // The text and left icon code of an element; empty and -1 for none.
  std::string GetElementText(int id) const;
  int GetElementIcon(int id) const;

 private:
  void SetElement(int id, const std::string& text, int icon = statusbar::kTextNoIcon);

  COLORREF m_crBackground;
  bool m_bDesignLoaded = false;
};

}  // namespace kavren

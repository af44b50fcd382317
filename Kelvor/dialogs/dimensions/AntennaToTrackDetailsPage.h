#pragma once
// "GPS Antenna to Track": the page of a dozer's antenna place relative to its tracks, one page of
// the machine dimensions sheet and the page of the KWOBL screens' one-page sheet. UI thread only.

#include "Kelvor/machine/BladeAndAntennaPropertyPage.h"

namespace kwobl {

// The antenna's place relative to the tracks. On a KWOBL machine the controller's values are
// shown read-only with the note that the controller's own tool enters them.
class CAntennatoTrackDetailsPage : public CBladeAndAntennaPropertyPage {
 public:
  static constexpr UINT kDialogId = 71;
  static constexpr int kGroup = 419;
  static constexpr int kLabels[4] = {421, 436, 437, 481};
  static constexpr int kEdits[4] = {502, 503, 504, 505};
  static constexpr int kUnits[4] = {153, 154, 155, 163};
  static constexpr int kInstruction = 506;

  CAntennatoTrackDetailsPage(CWnd* parent, bool kwobl);
  void OnAfterInit() override;

 private:
  bool m_bKWOBL;
};

}  // namespace kwobl

#pragma once
// The VZQ page of the blade-and-antenna details dialog: the VZQ arm sensors' positions at the
// time of measure-up and the distance between the lift rams. On a KWOBL TTT machine those come
// from the machine's own electronics: the page only shows them and saves nothing. UI thread only.

#include "Kelvor/machine/BladeAndAntennaPropertyPage.h"

class CVZQDetailsPage : public CBladeAndAntennaPropertyPage {
 public:
  static constexpr UINT kTemplate = 71;
  static constexpr UINT kGroup = 419;
  static constexpr UINT kLabels[4] = {421, 436, 437, 481};
  static constexpr UINT kEdits[4] = {502, 503, 504, 505};
  static constexpr UINT kUnits[4] = {153, 154, 155, 163};
  static constexpr UINT kInformation = 506;

  explicit CVZQDetailsPage(CWnd* parent);

  // Called when the page is shown.
  virtual void SetUpPage();
  bool IsSetUp() const { return m_bSetUp; }

 protected:
  void OnAfterInit() override { SetUpPage(); }

 private:
  bool m_bSetUp = false;
};

#pragma once
// CGNCManager_Grader_3D: the blade control manager of a motor grader guided in 3D (GNSS receivers
// or a total station on masts on the blade): the grader manager joined with the 3D blade control
// system (CGNCManager_3D). It adds the automatic sideshift: while the sideshift is configured for automatic control and
// not switched to manual, the sideshift state code of the horizontal guidance goes to the controls state (see
// CSideshiftControl). It is the base of the laser-augmented and total-station grader managers.
//
// With only one lift in automatic and the blade focus on the other side, the grade beep takes the
// error as zero (the operator steers that side by hand), but the deviation interlock takes the
// error of the side that is in automatic, so a lift far off grade still leaves automatic.
//
// I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCManager3D.h"
#include "Kelvor/control/GNCManagerGrader.h"
#include "Kelvor/control/SideshiftControl.h"

class CGNCManager_Grader_3D : public CGNCManager_3D<CGNCManager_Grader> {
 public:
  static constexpr unsigned kAutoStateChangedEvent = 26;

  CGNCManager_Grader_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Grader_3D() override;

  using CGNCManager_3D::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  void RunControlCycle(DWORD now) override;
  double SelectVerticalError(double left, double right) const override;
  void UpdateDeviationInterlock(double error) override;

  // The sideshift state code last handed to the controls state (64000 at first).
  DWORD GetSideshiftCommand() const { return m_sideshift.GetCommand(); }

 protected:
  // The sideshift is configured for automatic control on this grader, and its controls are on
  // (configured and not among the axes switched to manual). Tests override them.
  virtual bool IsSideshiftConfigured() const;
  virtual bool AreSideshiftControlsOn() const;
  // Hands a sideshift state code to the controls state.
  virtual void SendSideshiftCommand(DWORD code);

 private:
  CSideshiftControl m_sideshift;
  // Set by SelectVerticalError when it gave the beep a zero for the side not in automatic: the
  // interlock then takes this error of the side that is.
  mutable bool m_bInterlockOnDrivingSide = false;
  mutable double m_dDrivingSideError = kNoValue;
};

#pragma once
// "Machine Vectors": to check an excavator's measure-up, the vector from the measured receiver
// (or target) position to the bucket centre, to the boom pin, to the second receiver or centre
// of rotation, and that same vector as it would be measured with the machine turned half a
// circle, each as X, Y, Z and length. The values come from the stored measure-up; nothing is
// measured live and the screen changes nothing.

#include <string>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace diagnostics {

// The stored measure-up of the side in use and the facts that pick the vectors' wording.
struct SMeasureupVectors {
  C3DCoord m_mast;
  C3DCoord m_centreOfRotation;
  C3DCoord m_bucketCentre;
  C3DCoord m_boomPin;
  C3DCoord m_second;  // the right receiver with two receivers, else the centre of rotation
  double m_dRoll = 0;
  bool m_bTwoReceivers = false;
  bool m_bReceiverSystem = false;
  bool m_bCentreOfRotationMeasure = false;
  // The Right keys for a right receiver alone (arrangement 2), else the Left ones.
  static SMeasureupVectors Read();
};

enum EMachineVector : int { eBucketCentreVector, eBoomPinVector, eNormalVector, eReverseVector };
// The vector a key shows; a component is 1e308 where the measure-up lacks it.
C3DCoord ComputeMachineVector(const SMeasureupVectors& measureup, EMachineVector vector);
// The vector q as measured with the machine turned by 180 degrees, given the roll at measure-up.
C3DCoord ReverseVector(const C3DCoord& q, double roll);

class CMachineVectorDiagnosticsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1003;
  static constexpr int kGroup = 239;
  static constexpr int kExplanation = 597;
  enum EControl : int { eX = 620, eY = 621, eZ = 622, eDistance = 623 };

  explicit CMachineVectorDiagnosticsDialog(CWnd* parent = nullptr);

  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;

 private:
  void Show(EMachineVector vector);
  void ShowValue(int control, double metres);

  SMeasureupVectors m_measureup;
  CDialogDistanceValueScalerFormatter m_formatter;
};

}  // namespace diagnostics

/*
 * Computes the indication from its inputs alone, keeping no state. The first matching rule sets
 * the indicator: engaged automatics, then off grade or off design, then the mode.
 */
#include "devices/valves/ControlsIndication.h"

CControlsIndication ComputeControlsIndication(const CControlsIndicationInputs& in) {
  CControlsIndication out;
  out.m_nMachineKind = in.m_bKWOBLTTT ? 2 : 1;
  const int mode = in.m_nControlsMode;
  const bool setupModes = mode >= 2 && mode <= 4;
  if (in.m_bAutosEngaged) {
    out.m_nIndicator = 1;
  } else if (in.m_bOffGrade || in.m_bOffDesign) {
    out.m_nIndicator = 2;
  } else if (mode == 0) {
    // Normal control needs a good positioning fix: status 1 with a vertical class above 3.
    out.m_nIndicator = in.m_nPositioningStatus == 1 && in.m_nVerticalAccuracy > 3 ? 0 : 1;
  } else if (mode == 1 || mode == 5) {
    out.m_nIndicator = 1;
  } else if (setupModes) {
    out.m_nIndicator = 0;
    // Set only when the mode decides, so off grade in mode 2 leaves it 0.
    out.m_nSetupFlag = 1;
  } else {
    out.m_nIndicator = 2;
  }
  // Modes 2 to 4 give 0 even for a GP_UI controller.
  out.m_nMethod = setupModes ? 0 : (in.m_bGP_UI ? 3 : in.m_nGradeControlMethod);
  return out;
}

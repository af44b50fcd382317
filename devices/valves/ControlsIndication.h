#pragma once
// The controls indication a K7W3 machine controller is sent (CMachineInterfaceDeviceHandler::
// SendIndication): the state of the grade program's automatic control, its grade control method
// and the machine kind. The position calculator's blade control and the blade control managers
// both compute it here from the same facts.

// The facts the indication is computed from.
struct CControlsIndicationInputs {
  bool m_bAutosEngaged = false;  // the automatic-controls state of selector 4 is not 0
  // The vertical error is too large to control on: the managers' deviation interlock, the
  // calculator's off-grade flag.
  bool m_bOffGrade = false;
  // The controls state's design state is 1 (off design) while a valve is active (selector 3).
  bool m_bOffDesign = false;
  int m_nControlsMode = 0;  // the manager's or calculator's control mode, 0 normal ... 5
  // From the latest published position status: positioning sensor status and vertical class.
  int m_nPositioningStatus = 0;
  int m_nVerticalAccuracy = 0;
  bool m_bGP_UI = false;          // the controller's software identification has "GP_UI"
  int m_nGradeControlMethod = 0;  // the setting Machine.GradeControlMethod
  bool m_bKWOBLTTT = false;       // machine type 38
};

// The four fields in the order SendIndication takes them.
struct CControlsIndication {
  int m_nMachineKind = 1;  // 1, or 2 on a KWOBL TTT
  int m_nMethod = 0;       // 3 for a GP_UI controller, else the grade control method; 0 in modes 2 to 4
  // 1 with the automatics engaged; 2 off grade, off design or in an unknown mode; otherwise by
  // mode: normal 0 with a good vertical fix (else 1), setup and benching without autos 1, the
  // valve test, calibration and benching with autos 0.
  int m_nIndicator = 0;
  int m_nSetupFlag = 0;  // 1 while the valves are tested or calibrated (modes 2 to 4)
  bool operator==(const CControlsIndication&) const = default;
};

CControlsIndication ComputeControlsIndication(const CControlsIndicationInputs& inputs);

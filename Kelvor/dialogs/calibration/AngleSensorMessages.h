#pragma once
// The boxes that stop a calibration or measure-up when an angle sensor delivers no data. They
// name the sensor model to check: the body pitch and roll sensors on excavators and backhoe
// loaders (by the body sensor setting), the blade sensor on every other machine.

#include <string>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"

namespace calibration {

// What names the sensors: whether the machine is an excavator or backhoe loader, and its
// ExcavatorBodySensor setting.
struct AngleSensorMachine {
  bool m_bExcavatorOrBackhoe = false;
  int m_nBodySensor = 0;
};
// The program's machine.
AngleSensorMachine GetAngleSensorMachine();

std::string GetPitchSensorName(const AngleSensorMachine& machine);
std::string GetRollSensorName(const AngleSensorMachine& machine);

enum class EAngleSensorBox { ePitchConnection, eSlopeConnection, ePitchFirmware, eSlopeFirmware };

// The what-to-do text, followed by the Esc line when Esc is offered.
std::string AppendPressOkOrEsc(bool offerEsc, const std::string& whatToDo);
MessageTexts GetAngleSensorBox(EAngleSensorBox box, const AngleSensorMachine& machine, bool offerEsc);

// Each shows its box for the program's machine and returns the answer (1 OK, 2 Esc, 3 while
// the program shuts down).
int ShowPitchSensorConnectionError(bool offerEsc);
int ShowSlopeSensorConnectionError(bool offerEsc);
int ShowPitchSensorFirmwareError(bool offerEsc);
int ShowSlopeSensorFirmwareError(bool offerEsc);

// The population variance (n sum(x^2) - sum(x)^2) / n^2 in extended precision.
double ComputeVariance(unsigned int count, double sum, double sumOfSquares);

}  // namespace calibration

/*
 * Builds the texts of the angle-sensor error boxes in two steps: the machine facts choose a sensor
 * name, and the name goes into a connection or a firmware template. The naming and text functions
 * depend on their arguments alone, so they can be checked without a machine. The Show functions
 * read the program's machine afresh on each call, then hand the finished texts to the message box.
 * The variance at the end shares no state with the boxes and works on running sums.
 */
#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/ui/MessageBox.h"

namespace calibration {

namespace {

constexpr const char* kBladeSensor = "KV755";

// Replaces the first "%1" only; a template without one comes back unchanged.
std::string WithName(const std::string& templateText, const std::string& name) {
  std::string text = templateText;
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

int Show(EAngleSensorBox box, bool offerEsc) {
  const MessageTexts texts = GetAngleSensorBox(box, GetAngleSensorMachine(), offerEsc);
  return ShowMessageBoxStrings(texts.m_strTitle, texts.m_strText, texts.m_strWhatToDo);
}

}  // namespace

AngleSensorMachine GetAngleSensorMachine() {
  AngleSensorMachine machine;
  const std::shared_ptr<const CMachine> current = GetMachine();
  // With no current machine the flag is false, so the boxes name the blade sensor.
  machine.m_bExcavatorOrBackhoe = current && (current->m_bIsExcavatorFamily || current->m_bIsBackhoeLoader);
  machine.m_nBodySensor = GetExcavatorBodySensor();
  return machine;
}

std::string GetPitchSensorName(const AngleSensorMachine& machine) {
  if (!machine.m_bExcavatorOrBackhoe) return kBladeSensor;
  // Pitch tells only setting 0 from the rest, while the roll name also treats 2 separately.
  return machine.m_nBodySensor == 0 ? "KV635/KV715" : "KV83";
}

std::string GetRollSensorName(const AngleSensorMachine& machine) {
  if (!machine.m_bExcavatorOrBackhoe) return kBladeSensor;
  if (machine.m_nBodySensor == 0) return "KV635/KV715";
  if (machine.m_nBodySensor == 2) return "KV755";
  return "Cross Slope Sensor";
}

std::string AppendPressOkOrEsc(bool offerEsc, const std::string& whatToDo) {
  // Adds no separator, so whatToDo has to bring its own line break, as both templates do.
  return offerEsc ? whatToDo + "Press OK to continue, or press Esc to cancel." : whatToDo;
}

MessageTexts GetAngleSensorBox(EAngleSensorBox box, const AngleSensorMachine& machine, bool offerEsc) {
  constexpr const char* kConnection = "Check the %1 connection.\n";
  constexpr const char* kFirmware = "Check the %1 firmware version.\n";
  const std::string pitch = GetPitchSensorName(machine), roll = GetRollSensorName(machine);
  switch (box) {
    case EAngleSensorBox::ePitchConnection:
      return {"Pitch Sensor Error", "Pitch data is not available.",
              AppendPressOkOrEsc(offerEsc, WithName(kConnection, pitch))};
    case EAngleSensorBox::eSlopeConnection:
      if (machine.m_bExcavatorOrBackhoe)
        return {"Roll Sensor Error", "Roll sensor data is not available.",
                AppendPressOkOrEsc(offerEsc, WithName(kConnection, roll))};
      return {"Slope Sensor Error", "Slope data is not available.",
              AppendPressOkOrEsc(offerEsc, WithName(kConnection, kBladeSensor))};
    case EAngleSensorBox::ePitchFirmware:
      return {"Pitch Sensor Error", "Pitch data is not available.",
              AppendPressOkOrEsc(offerEsc, WithName(kFirmware, pitch))};
    // The title and text do not change with the machine here, unlike the slope connection box;
    // only the name put into the template does.
    case EAngleSensorBox::eSlopeFirmware:
      return {"Slope Sensor Error", "Slope data is not available.",
              AppendPressOkOrEsc(offerEsc, WithName(kFirmware, roll))};
  }
  return {};
}

int ShowPitchSensorConnectionError(bool offerEsc) { return Show(EAngleSensorBox::ePitchConnection, offerEsc); }
int ShowSlopeSensorConnectionError(bool offerEsc) { return Show(EAngleSensorBox::eSlopeConnection, offerEsc); }
int ShowPitchSensorFirmwareError(bool offerEsc) { return Show(EAngleSensorBox::ePitchFirmware, offerEsc); }
int ShowSlopeSensorFirmwareError(bool offerEsc) { return Show(EAngleSensorBox::eSlopeFirmware, offerEsc); }

double ComputeVariance(unsigned int count, double sum, double sumOfSquares) {
  if (count == 0) return 0;
  const long double n = count;
  const long double s = sum, squares = sumOfSquares;
  // The count is widened first, so n * n cannot wrap as unsigned arithmetic would. Readings 2 and
  // 4 give count 2, sum 6 and squares 20: (40 - 36) / 4 = 1.
  return static_cast<double>((n * squares - s * s) / (n * n));
}

}  // namespace calibration

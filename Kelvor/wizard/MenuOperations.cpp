#include "Kelvor/wizard/MenuOperations.h"

#include <cmath>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr double kNoValueMarker = 1e308;

bool IsExcavatorGradeDisplay() {
  const int type = ReadMachineType();
  if (type == eBackhoeLoader) return true;
  if (type != eExcavator || GetMastSensorType() != eNoMastSensor) return false;
  const int body = GetExcavatorBodySensor();
  return body == 0 || body == 2 || body == 3;
}

bool Enabled(int option) { return IsOperatorOptionEnabledInList(option); }

}  // namespace

void PublishOptionsChange(int event, unsigned int value) {
  using Payload = CSimpleMessage<EOptionsChange, unsigned int>;
  (new CMessage<Payload>(
       std::shared_ptr<const Payload>(MakePooled<Payload>(Payload{static_cast<EOptionsChange>(event), value}))))
      ->Publish();
}

double Distance3D(double x1, double y1, double z1, double x2, double y2, double z2) {
  for (double coordinate : {x1, y1, z1, x2, y2, z2})
    if (coordinate == kNoValueMarker) return kNoValueMarker;
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1));
}

bool IsGradeUnitsItemShown() {
  return Enabled(74) &&
         (Is3DMastSensor() || IsUsingMainFallSensor() || IsUsingBladePitchSensor() || IsExcavatorGradeDisplay());
}

int CountUnitsDialogItems() {
  const bool mast3D = Is3DMastSensor();
  int count = 0;
  if (Enabled(72)) ++count;
  if (mast3D && Enabled(73)) ++count;
  if (IsGradeUnitsItemShown()) ++count;
  if (Enabled(75) && (mast3D || IsUsingBladeCrossSlopeSensor() || IsExcavatorFamily())) ++count;
  if (mast3D && Enabled(76)) ++count;
  if (Enabled(219)) ++count;
  return count;
}

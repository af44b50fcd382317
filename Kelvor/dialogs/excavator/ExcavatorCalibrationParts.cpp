/*
 * Helpers that change soft keys and settings and read body records for the calibration screens,
 * keeping no state between calls. A missing dialog, key or record type is tolerated: the caption
 * call does nothing and the reading comes back as not present.
 */
#include "Kelvor/dialogs/excavator/ExcavatorCalibrationParts.h"

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "devices/sensors/GrunoDualChannelData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace excavator {

void SetSoftkeyCaption(CQM_SoftkeyDialog* dialog, int index, const std::string& caption) {
  CSoftkeyButtonArray* keys = dialog ? dialog->GetSoftkeyButtons() : nullptr;
  if (std::shared_ptr<CQM_SoftkeyButton> key = keys ? keys->GetButton(index) : nullptr) key->SetCaption(caption, 0);
}

void WriteStoreDoublePair(const char* first, double firstValue, const char* second, double secondValue) {
  store::CChangeSet changes;
  store::CKeyID<double> a, b;
  // Both keys must be found before either is changed; one missing key sends both values down the
  // plain path.
  const bool both = a.Find(store::GetAppSettings(), first) && b.Find(store::GetAppSettings(), second);
  if (!both) {
    // Keys the schema has not declared are made as plain values.
    WriteStoreDouble(first, firstValue);
    WriteStoreDouble(second, secondValue);
    return;
  }
  // The values wait in the change set until Commit, so no revision holds the new first value
  // beside the old second one.
  a.SetValue(firstValue, &changes);
  b.SetValue(secondValue, &changes);
  changes.Commit();
}

PitchRollReading ReadPitchRoll(const CSensorData& record) {
  PitchRollReading reading;
  if (const auto* body = dynamic_cast<const CPitchRollSensorData*>(&record)) {
    reading.m_bPresent = true;
    reading.m_dPitch = body->m_dPitch;
    reading.m_dRoll = body->m_dRoll;
    reading.m_pitchAverage = body->m_pitchAverage;
    reading.m_rollAverage = body->m_rollAverage;
  } else if (const auto* channels = dynamic_cast<const CGrunoDualChannelData*>(&record)) {
    reading.m_bPresent = true;
    reading.m_dPitch = channels->m_dChannelA;
    reading.m_dRoll = channels->m_dChannelB;
    reading.m_pitchAverage = channels->m_averageA;
    reading.m_rollAverage = channels->m_averageB;
  }
  // A record of neither type keeps m_bPresent false and both angles at 1e308, which HasAngle
  // refuses.
  return reading;
}

}  // namespace excavator

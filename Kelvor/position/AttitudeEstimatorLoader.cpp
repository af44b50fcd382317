/*
 * Builds the orientation and pitch estimators from the GPS settings section and gives them
 * callbacks that write their state back there. Machine facts are gathered first and passed to both
 * loaders. Stored buffers travel as raw bytes on the way in and as coordinates on the way out. The
 * callbacks look the section up again on each call and write only to entries that already exist,
 * so saving adds no new ones.
 */
#include "Kelvor/position/AttitudeEstimatorLoader.h"

#include <deque>

#include "Kelvor/machine/SettingsAccess.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "settings/RegKey.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/schema/SensorSections.h"

namespace GPS = regid::GPS;

namespace {

// The stored bytes as they are: the estimator checks them whole (whole points, at most the
// maximum count, finite values).
std::vector<uint8_t> StoredBuffer(const CRegEntryID& id) {
  // A missing section, a missing entry and a failed read all give an empty vector, so the caller
  // cannot tell them apart.
  std::vector<BYTE> bytes;
  CKelvorRegKey* gps = GetSectionKey(ESection::eGPS);
  if (!gps || !gps->FindEntry(id) || !gps->GetStoredBytes(id, &bytes)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void SaveBuffer(const CRegEntryID& id, const boost::circular_buffer<C3DCoord>& buffer) {
  if (CKelvorRegKey* gps = GetSectionKey(ESection::eGPS); gps && gps->FindEntry(id))
    gps->SetCoordDeque(id, std::deque<C3DCoord>(buffer.begin(), buffer.end()), eLogNever);
}

// The entry is tested first, so a configuration without it counts as unlocked.
bool ReadLock() {
  return HasSettingsEntry(ESection::eGPS, GPS::DirectionIsLocked) && ReadBool(ESection::eGPS, GPS::DirectionIsLocked);
}

int ReadInt(const CRegEntryID& id, int absent) {
  CKelvorRegKey* gps = GetSectionKey(ESection::eGPS);
  return gps && gps->FindEntry(id) ? static_cast<int>(gps->GetLong(id)) : absent;
}

}  // namespace

// The publish callback has to be in the options before construction, because the constructor
// already announces the sensor mode and possibly the direction.
std::unique_ptr<COrientationEstimator> LoadOrientationEstimator(const CAttitudeMachineFacts& facts,
                                                                std::function<void(unsigned int uiEvent)> publish) {
  COrientationEstimatorOptions options;
  options.m_bOneReceiverOrTotalStation = facts.m_bOneReceiverOrTotalStation;
  options.m_bHas3DSensor = facts.m_bHas3DSensor;
  options.m_bDemonstrationMode = facts.m_bDemonstrationMode;
  options.m_publish = std::move(publish);
  CAttitudeEstimatorSettings settings;
  // This one entry decides whether the estimator is enabled. Without it the estimator is still
  // created, but with default settings, and its AddPosition ignores every position.
  if (HasSettingsEntry(ESection::eGPS, GPS::MaxOrientationIntervalLength)) {
    options.m_bEnabled = true;
    options.m_storedBuffer = StoredBuffer(GPS::OrientationBuffer);
    options.m_bDirectionLocked = ReadLock();
    options.m_bStoredForwards = ReadBool(ESection::eGPS, GPS::DirectionIsForwards);
    options.m_nAllowedConflicts = ReadInt(GPS::OrientationBufferGearDirConflictsAllowed, 2);
    options.m_nStoredLowAccuracyIndex = ReadInt(GPS::LowAccPositionIndex, 0);
    settings.m_nMaximumCount = ReadByte(ESection::eGPS, GPS::OrientationIntervalCount);
    settings.m_dIntervalLength = ReadDouble(ESection::eGPS, GPS::OrientationIntervalLength);
    settings.m_dLowAccuracyIntervalLength = ReadDouble(ESection::eGPS, GPS::OrientationLowAccuracyIntervalLength);
    settings.m_dMaximumIntervalLength = ReadDouble(ESection::eGPS, GPS::MaxOrientationIntervalLength);
  }
  // Runs from Save, which an enabled estimator also calls in its destructor. It captures nothing
  // and reads the estimator it is handed, so it holds no pointer that could outlive its target.
  options.m_save = [](const COrientationEstimator& estimator) {
    SaveBuffer(GPS::OrientationBuffer, estimator.GetBuffer());
    // An unknown direction is stored as forwards. That matters at the next start only if at least
    // two positions are restored with it.
    if (HasSettingsEntry(ESection::eGPS, GPS::DirectionIsForwards))
      WriteBool(ESection::eGPS, GPS::DirectionIsForwards, estimator.GetDirectionState() != 1, eLogNever);
    // The index belongs to the buffer written above: the constructor discards both when the index
    // exceeds the number of restored points.
    if (CKelvorRegKey* gps = GetSectionKey(ESection::eGPS); gps && gps->FindEntry(GPS::LowAccPositionIndex))
      gps->SetInt(GPS::LowAccPositionIndex, estimator.GetLowAccuracyIndex(), eLogNever);
  };
  // Set for a disabled estimator too, so ReloadLock reads the current setting in either case.
  options.m_readLock = ReadLock;
  return std::make_unique<COrientationEstimator>(settings, std::move(options));
}

CAttitudeMachineFacts ReadAttitudeMachineFacts(bool oneReceiverOrTotalStation, bool has3DSensor) {
  CAttitudeMachineFacts facts;
  facts.m_bOneReceiverOrTotalStation = oneReceiverOrTotalStation;
  facts.m_bHas3DSensor = has3DSensor;
  // Run mode 1 is the demonstration mode.
  facts.m_bDemonstrationMode = devices::GetRunMode() == 1;
  facts.m_bStartUpSystemTypeFlag = GetSystemTypeFlag();
  return facts;
}

// No entry switches pitch off: without the interval entry the estimator runs on the defaults, 10
// positions at 1 m. The maximum interval is not read, since the constructor replaces it with 20
// interval lengths.
std::unique_ptr<CPitchEstimator> LoadPitchEstimator(const CAttitudeMachineFacts& facts) {
  CAttitudeEstimatorSettings settings;
  if (HasSettingsEntry(ESection::eGPS, GPS::PitchIntervalLength)) {
    settings.m_nMaximumCount = ReadByte(ESection::eGPS, GPS::PitchIntervalCount);
    settings.m_dIntervalLength = ReadDouble(ESection::eGPS, GPS::PitchIntervalLength);
    settings.m_dLowAccuracyIntervalLength = ReadDouble(ESection::eGPS, GPS::PitchLowAccuracyIntervalLength);
  }
  auto pitch = std::make_unique<CPitchEstimator>(settings, facts.m_bStartUpSystemTypeFlag);
  // The result can be ignored because a failed restore leaves an empty buffer, and the track then
  // starts with the next valid position.
  if (facts.m_bHas3DSensor) pitch->RestoreBuffer(StoredBuffer(GPS::PitchBuffer));
  pitch->SetSave([](const CPitchEstimator& estimator) { SaveBuffer(GPS::PitchBuffer, estimator.GetBuffer()); });
  return pitch;
}

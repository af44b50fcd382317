/*
 * Answers small questions from the settings and the machine object, and publishes the notices that
 * follow a design choice. Several queries come as a pair: one form finds the registry section and
 * copes with its absence, then hands the key to the other form, which holds the rule. The two
 * access codes are the state kept here, and the access checks compare a section's entry with them,
 * so ReadSecretSettings has to run before configured codes take effect.
 */
#include "Kelvor/app/SharedQueries.h"

#include <atomic>

#include "Kelvor/app/LatestDependencies.h"
#include "Kelvor/machine/PartialSettingsReader.h"
#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/units/Utilities.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

// Atomic so that a check on one thread can run while another thread replaces a code. Each code is
// replaced on its own: a reader between the two stores of ReadSecretSettings sees the new
// developer code beside the old CAN-debug code.
std::atomic<DWORD> g_dwDeveloperAccessCode{kDefaultDeveloperAccessCode};
std::atomic<DWORD> g_dwCANDebugAccessCode{kDefaultCANDebugAccessCode};

// The zero test matters once a code has been set to 0: an entry left at 0 would equal it and open
// the feature, so a zero code matches nothing, whatever is stored.
bool HoldsAccessCode(const CKelvorRegKey& key, const CRegEntryID& id, DWORD code) {
  const DWORD value = key.GetULong(id);
  return code != 0 && value == code;
}

// The units code of a display-units store key, or the fallback when the key is not declared.
int ReadUnitsKey(const char* name, int fallback) {
  store::CKeyID<int> key;
  if (!key.Find(store::GetAppSettings(), name)) return fallback;
  return key.GetValue();
}

// The event's enum is part of the message type, so one number under two enums reaches different
// subscribers: 3 as EConfigurationChange is not 3 as EDeviceConfigurationChangeEvent.
template <class Event>
void Publish(Event event, unsigned int parameter) {
  using Payload = CSimpleMessage<Event, unsigned int>;
  PublishNew<Payload>(Payload{event, parameter});
}

void PublishConfigurationChangeValue(int change) { Publish(static_cast<EConfigurationChange>(change), 0); }

}  // namespace

DWORD GetDeveloperAccessCode() { return g_dwDeveloperAccessCode.load(); }
void SetDeveloperAccessCode(DWORD code) { g_dwDeveloperAccessCode.store(code); }
DWORD GetCANDebugAccessCode() { return g_dwCANDebugAccessCode.load(); }
void SetCANDebugAccessCode(DWORD code) { g_dwCANDebugAccessCode.store(code); }

void ReadSecretSettings(const CKelvorRegKey& commonApplication) {
  SetDeveloperAccessCode(commonApplication.GetULong(regid::CommonApplication::DeveloperAccessCode));
  SetCANDebugAccessCode(commonApplication.GetULong(regid::CommonApplication::CANDebugAccessCode));
  SetPresetFileKey(commonApplication.GetString(regid::CommonApplication::PresetFileScrambleKey));
}

bool IsDeveloperMenuEnabled(const CKelvorRegKey& commonApplication) {
  return HoldsAccessCode(commonApplication, regid::CommonApplication::EnableDeveloperMenu, GetDeveloperAccessCode());
}

bool ReadDeveloperMenuEnabled() {
  const CRegistry* registry = GetRegistry();
  const CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  return key && IsDeveloperMenuEnabled(*key);
}

CAvoidanceDistances ReadAvoidanceDistances() {
  const CRegistry* registry = GetRegistry();
  const CKelvorRegKey* key = registry ? registry->GetAvoidanceZoneRegKey() : nullptr;
  CAvoidanceDistances distances;
  if (!key) return distances;
  distances.m_dWarning = key->GetDouble(regid::AvoidanceZone::AvoidanceWarningDistance);
  distances.m_dBuffer = key->GetDouble(regid::AvoidanceZone::AvoidanceBufferDistance);
  return distances;
}

bool IsCANDebugMessagesEnabled(const CKelvorRegKey& commonApplication) {
  return HoldsAccessCode(commonApplication, regid::CommonApplication::EnableCANDebugMessages,
                         GetCANDebugAccessCode());
}

bool IsCANDebugMessagesEnabled() {
  const CRegistry* registry = GetRegistry();
  const CKelvorRegKey* key = registry ? registry->GetCommonApplicationRegKey() : nullptr;
  return key && IsCANDebugMessagesEnabled(*key);
}

// Only the selected mode's limit is read: mode 1 gives the medium limit, mode 3 reads no limit and
// gives 0.0. A caller can't tell that 0.0 from a stored 0.0 or, in the form without arguments,
// from missing settings.
double GetCurrentGPSAccuracyLimit(const CKelvorRegKey& gps) {
  switch (gps.GetByte(regid::GPS::GPSAccuracyCurrentMode)) {
    case 0: return gps.GetDouble(regid::GPS::GPSAccuracyFineSigmaLimit);
    case 1: return gps.GetDouble(regid::GPS::GPSAccuracyMediumLimit);
    case 2: return gps.GetDouble(regid::GPS::GPSAccuracyCoarseLimit);
    default: return 0.0;
  }
}

double GetCurrentGPSAccuracyLimit() {
  const CRegistry* registry = GetRegistry();
  const CKelvorRegKey* key = registry ? registry->GetGPSRegKey() : nullptr;
  return key ? GetCurrentGPSAccuracyLimit(*key) : 0.0;
}

std::string GetGradeUnitSymbol(int* code) {
  const int units = ReadUnitsKey("Display.Units.Grade", 0);
  // The code is handed out before the symbol is looked up, so the caller learns the units even
  // when the symbol is empty.
  if (code) *code = units;
  return GetSlopeUnitSymbol(units);
}

std::string GetCrossfallUnitSymbol(int* code) {
  const int units = ReadUnitsKey("Display.Units.Crossfall", 1);
  if (code) *code = units;
  return GetSlopeUnitSymbol(units);
}

bool IsUW755MastActive(bool leftUsed, bool rightUsed, int leftMode, int rightMode, bool leftIsUW755,
                       bool rightIsUW755) {
  constexpr int kNoSensorData = 4;
  return (leftUsed && leftMode != kNoSensorData && leftIsUW755) ||
         (rightUsed && rightMode != kNoSensorData && rightIsUW755);
}

bool IsUW755MastActive(bool leftUsed, bool rightUsed, int leftMode, int rightMode) {
  // The local shared pointer keeps the machine alive until both flags are read, even if the
  // program lets go of it meanwhile.
  const std::shared_ptr<const CMachine> machine = GetMachine();
  if (!machine) return false;
  return IsUW755MastActive(leftUsed, rightUsed, leftMode, rightMode, machine->m_bLeftMastIsUW755,
                           machine->m_bRightMastIsUW755);
}

void PublishDesignSelectionChanges(const CKelvorRegKey* coverage) {
  PublishConfigurationChangeValue(7);
  PublishConfigurationChangeValue(18);
  PublishConfigurationChangeValue(2);
  // A missing section changes just this parameter, to 0; all five notices still go out in the same
  // order.
  const unsigned int target = coverage ? coverage->GetUShort(regid::Coverage::CoverageTargetKZQ) : 0;
  Publish(static_cast<EDeviceConfigurationChangeEvent>(1), target);
  PublishConfigurationChangeValue(3);
}

void PublishDesignSelectionChanges() {
  const CRegistry* registry = GetRegistry();
  PublishDesignSelectionChanges(registry ? registry->GetCoverageRegKey() : nullptr);
}

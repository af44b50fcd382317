#include "Kelvor/control/GNCManagerCompactor3D.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNC_3D_PositionMath.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/handlers/OB587DeviceHandler.h"
#include "devices/sensors/CompactionMessages.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

// OB587 measurement words.
constexpr int kOB587KZQ = 0;
constexpr int kOB587RMV = 1;
constexpr int kOB587Frequency = 2;
constexpr int kOB587Amplitude = 3;
constexpr int kOB587Temperature = 4;
constexpr int kOB587Moisture = 5;
// Harnik measurement words.
constexpr int kHarnikKZQ = 0;
constexpr int kHarnikJump = 1;
constexpr int kHarnikFrequency = 2;
constexpr int kHarnikAmplitude = 3;
// The compactor position's values, as the display reads them.
constexpr int kPositionFrequency = 0;
constexpr int kPositionAmplitude = 1;
constexpr int kPositionMoisture = 2;
constexpr int kPositionTemperature = 3;
// Flags bits.
constexpr BYTE kForwardGear = 4;
constexpr BYTE kNeutralGear = 8;
constexpr BYTE kHarnikDecouplingFlag = 16;

const WORD kNoWords[6] = {0, 0, 0, 0, 0, 0};

template <class T, class... A>
void Publish(A&&... arguments) {
  (new CMessage<T>(MakePooled<T>(std::forward<A>(arguments)...)))->Publish();
}

WORD ReadThreshold(const CRegEntryID& id) {
  const CKelvorRegKey* coverage = GetCoverageRegKey();
  return coverage ? coverage->GetUShort(id) : 0;
}

int16_t Stamp(WORD value) { return static_cast<int16_t>(value); }

using Position3D::IsPresent;

}  // namespace

CGNCManager_Compactor_3D::CGNCManager_Compactor_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                                   CGNCDevices* devices)
    : CGNCManager_Dozer_3D(ioManager, stack, devices),
      m_harnik(eSensorDataNoData, 0, kNoWords, 0),
      m_wRMVThreshold(ReadThreshold(regid::Coverage::RMVDecouplingThreshold)),
      m_wJumpThreshold(ReadThreshold(regid::Coverage::JumpDecouplingThreshold)) {
  m_harnik.m_bFlags = 0;
}

CGNCManager_Compactor_3D::~CGNCManager_Compactor_3D() = default;

void CGNCManager_Compactor_3D::BindSensorData() {
  CGNCManager_Dozer_3D::BindSensorData();
  if (!m_pDevices) return;
  CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  // One compaction sensor only: two would mix two meters' values in one record.
  if (sinks.OB587.IsAttached())
    sinks.OB587.Wire([this](const COB587SensorData& reading) { OnOB587Reading(reading); });
  else if (sinks.Harnik.IsAttached())
    sinks.Harnik.Wire([this](const CHarnikSensorData& reading) { OnHarnikReading(reading); });
  if (sinks.OZ538.IsAttached()) sinks.OZ538.Wire([this](const COZ538SensorData& reading) { OnOZ538Reading(reading); });
}

void CGNCManager_Compactor_3D::OnOB587Reading(const COB587SensorData& reading) {
  const bool good = reading.GetStatus() == eSensorDataValid;
  int status = 1;
  if (!good)
    status = 3;
  else if (reading.m_awMeasurement[kOB587RMV] > m_wRMVThreshold)
    status = kDecouplingDetected;
  SetSensorStatus(kKZQStatusIndex, status);
  // A faulty reading's flags say nothing about the machine's gear.
  if (good && (m_ob587.GetStatus() != eSensorDataValid || m_ob587.m_bFlags != reading.m_bFlags)) {
    Publish<COB587FlagsMessage>(static_cast<DWORD>(reading.m_bFlags));
    OnMachineGear((reading.m_bFlags & kForwardGear) ? 1 : (reading.m_bFlags & kNeutralGear) ? 0 : -1);
  }
  m_ob587 = reading;
  m_dwOB587Tick = GetCurrentTickCount();
  if (good)
    Publish<CCompactionData>(m_ob587.GetTimeStamp(), m_ob587.m_awMeasurement[kOB587KZQ],
                             m_ob587.m_awMeasurement[kOB587RMV], m_ob587.m_dwLatencyMs);
  else
    Publish<CCompactionData>();
}

void CGNCManager_Compactor_3D::OnHarnikReading(const CHarnikSensorData& reading) {
  const bool good = reading.GetStatus() == eSensorDataValid;
  const auto jump = static_cast<int16_t>(reading.m_awMeasurement[kHarnikJump]);
  int status = 1;
  if (!good)
    status = 3;
  else if (jump > static_cast<int>(m_wJumpThreshold) && (reading.m_bFlags & kHarnikDecouplingFlag))
    status = kDecouplingDetected;
  SetSensorStatus(kKZQStatusIndex, status);
  if (good && (m_harnik.GetStatus() != eSensorDataValid || m_harnik.m_bFlags != reading.m_bFlags))
    Publish<CHarnikFlagsMessage>(static_cast<DWORD>(reading.m_bFlags));
  m_harnik = reading;
  m_dwHarnikTick = GetCurrentTickCount();
  if (good)
    Publish<CCompactionData>(m_harnik.GetTimeStamp(), m_harnik.m_awMeasurement[kHarnikKZQ],
                             m_harnik.m_awMeasurement[kHarnikJump], kHarnikLatencyMs);
  else
    Publish<CCompactionData>();
}

void CGNCManager_Compactor_3D::OnOZ538Reading(const COZ538SensorData& reading) {
  m_oz538 = reading;
  m_dwOZ538Tick = GetCurrentTickCount();
}

bool CGNCManager_Compactor_3D::IsFresh(const CSensorData& reading, DWORD arrival, DWORD now) const {
  return reading.GetStatus() == eSensorDataValid && now - arrival < kReadingMaxAgeMs;
}

std::shared_ptr<CMachinePosition> CGNCManager_Compactor_3D::CreateMachinePosition(DWORD timeStamp) {
  std::shared_ptr<CCompactorMachinePosition> position;
  try {
    position = MakePooled<CCompactorMachinePosition>(timeStamp);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const DWORD now = GetCurrentTickCount();
  if (IsFresh(m_ob587, m_dwOB587Tick, now)) {
    position->m_anCompaction[kPositionFrequency] = Stamp(m_ob587.m_awMeasurement[kOB587Frequency]);
    position->m_anCompaction[kPositionAmplitude] = Stamp(m_ob587.m_awMeasurement[kOB587Amplitude]);
    position->m_anCompaction[kPositionTemperature] = Stamp(m_ob587.m_awMeasurement[kOB587Temperature]);
    position->m_anCompaction[kPositionMoisture] = Stamp(m_ob587.m_awMeasurement[kOB587Moisture]);
    position->m_anCompactionState[0] = static_cast<int32_t>(m_ob587.m_bFlags);
  }
  if (IsFresh(m_harnik, m_dwHarnikTick, now)) {
    position->m_anCompaction[kPositionFrequency] = Stamp(m_harnik.m_awMeasurement[kHarnikFrequency]);
    position->m_anCompaction[kPositionAmplitude] = Stamp(m_harnik.m_awMeasurement[kHarnikAmplitude]);
    position->m_anCompactionState[1] = static_cast<int32_t>(m_harnik.m_bFlags);
  }
  if (IsFresh(m_oz538, m_dwOZ538Tick, now))
    position->m_anCompaction[kPositionTemperature] =
        Stamp(m_oz538.m_abByte[0] != 0 ? m_oz538.m_awWord[1] : m_oz538.m_awWord[0]);
  return position;
}

void CGNCManager_Compactor_3D::OnSensorDataWithPosition(const GNC::CEstimates3D& /*estimates*/,
                                                        const std::shared_ptr<CMachinePosition>& position) {
  COB587DeviceHandler* meter = m_pDevices ? m_pDevices->Roles().pOB587 : nullptr;
  if (meter && position && IsPresent(position->VelocityHorizontalSize) && IsPresent(position->MachinePitch))
    meter->SendSpeedAndPitch(position->VelocityHorizontalSize, position->MachinePitch);
}

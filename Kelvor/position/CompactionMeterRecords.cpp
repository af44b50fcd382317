/*
 * Each handler compares the new record with the stored one, publishes the flags if needed,
 * replaces the store and then publishes the compaction values. A faulty record gives empty values.
 * The two meters keep separate stores, and only the OB587 path reports a gear.
 */
#include "Kelvor/position/CompactionMeterRecords.h"

#include "SharedLib/bus/Message.h"
#include "devices/sensors/CompactionMessages.h"

namespace {

const WORD kNoWords[6] = {0, 0, 0, 0, 0, 0};

template <class T, class... A>
void Publish(A&&... arguments) {
  (new CMessage<T>(MakePooled<T>(std::forward<A>(arguments)...)))->Publish();
}

int DirectionOfTravel(BYTE flags) {
  // Tested first, so flags 0x0C, with both direction bits set, count as forwards.
  if (flags & 4) return 1;
  if (flags & 8) return -1;
  return 0;
}

}  // namespace

CCompactionMeterRecords::CCompactionMeterRecords(std::function<void(int gear)> gear)
    : m_gear(std::move(gear)), m_harnik(eSensorDataNoData, 0, kNoWords, 0) {
  // The constructor takes device flags, which the record converts, so the stored flags are cleared
  // explicitly.
  m_harnik.m_bFlags = 0;
}

void CCompactionMeterRecords::OnOB587Data(const COB587SensorData& record) {
  // Must run before the store is overwritten. In a run of faulty records, each one after the first
  // publishes its flags again, since the stored status is not valid.
  if (m_ob587.GetStatus() != eSensorDataValid || m_ob587.m_bFlags != record.m_bFlags) {
    Publish<COB587FlagsMessage>(static_cast<DWORD>(record.m_bFlags));
    if (m_gear) m_gear(DirectionOfTravel(record.m_bFlags));
  }
  m_ob587 = record;
  if (record.GetStatus() != eSensorDataValid)
    Publish<CCompactionData>();
  else
    Publish<CCompactionData>(record.GetTimeStamp(), record.m_awMeasurement[0], record.m_awMeasurement[1],
                             record.m_dwLatencyMs);
}

void CCompactionMeterRecords::OnHarnikData(const CHarnikSensorData& record) {
  if (m_harnik.GetStatus() != eSensorDataValid || m_harnik.m_bFlags != record.m_bFlags)
    Publish<CHarnikFlagsMessage>(static_cast<DWORD>(record.m_bFlags));
  m_harnik = record;
  if (record.GetStatus() != eSensorDataValid)
    Publish<CCompactionData>();
  else
    Publish<CCompactionData>(record.GetTimeStamp(), record.m_awMeasurement[0], record.m_awMeasurement[1],
                             kHarnikLatencyMs);
}

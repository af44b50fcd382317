/*
 * Runs the request and reply cycle that copies a controller's numbered parameters into the
 * settings and sends two flagged display edits back. A broadcast, a direct call or a due retry
 * enters StartExchange; replies then arrive through the handler's callbacks and are counted down
 * until FinishExchange stores them. The raw words pass through one conversion table and a limit
 * check before they join the batch. Tick drives the handler's timeouts, the delayed edits and the
 * retry, so it must be called regularly. Sent edits stay in a pending map until a result or a
 * timeout removes them, and the two changed flags are cleared only by an accepted edit.
 */
#include "Kelvor/dialogs/kwobl/KWOBLMeasureUpExchange.h"

#include <cmath>
#include <utility>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/valves/K7W3Identification.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace kwobl {

namespace {

using ParameterEditing::CParameterValue;
namespace d = regid::Dimensions;

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

constexpr uint32_t kWordType = 3;
constexpr uint32_t kTextType = CParameterValue::eBlockType1;
constexpr unsigned kChangeBladeWear = 10;
constexpr unsigned kChangeBladeWearAlso = 90;
constexpr unsigned kChangeEdgeAngle = 89;
constexpr size_t kMaxNameLength = 99;

// Where a word parameter goes and how its raw value converts: value = (raw - offset) / divisor.
// Registry entries (of the Dimensions key) when entry is set, else the store key.
struct SParameterRow {
  uint16_t m_wId;
  const CRegEntryID* m_pEntry;
  const char* m_pszStoreKey;
  // An offset of 32767 lets an unsigned word carry negative values: with divisor 1000, raw 32267
  // gives (32267 - 32767) / 1000 = -0.5.
  double m_dOffset;
  double m_dDivisor;
};

// Ids must be unique, as FindRow returns the first match. Parameter 17 has no row because it is
// text, not a word. For ids 9 and 10, raw 34767 gives (34767 - 32767) / 2000 = 1.0.
const SParameterRow kRows[] = {
    {1, &d::BladeHeight, nullptr, 0, 1000},
    {2, &d::BladeWidth, nullptr, 0, 1000},
    {3, nullptr, "Machine.Dimensions.KWOBL.DistanceBetweenLiftRams", 0, 1000},
    {4, &d::LeftAntennaInFromBladeTip_n[0], nullptr, 0, 1000},
    {5, &d::LeftAntennaBackFromCuttingEdgeBolts_n[0], nullptr, 0, 1000},
    {6, &d::LeftMastTopHeightAboveBolts_n[0], nullptr, 0, 1000},
    {7, &d::CuttingEdgeDepth, nullptr, 0, 1000},
    {8, &d::CuttingEdgeAngle, nullptr, 0, 1000},
    {9, nullptr, "Machine.Dimensions.KWOBL.MeasureUpChassisPitch", 32767, 2000},
    {10, nullptr, "Machine.Dimensions.KWOBL.MeasureUpChassisRoll", 32767, 2000},
    {11, nullptr, "Machine.Dimensions.KWOBL.BrackentideVZQLeftPosition", 0, 1000},
    {12, nullptr, "Machine.Dimensions.KWOBL.BrackentideVZQRightPosition", 0, 1000},
    {13, nullptr, "Machine.Dimensions.KWOBL.GPSAntennaInFromOutsideEdgeOfLeftTrack", 0, 1000},
    {14, nullptr, "Machine.Dimensions.KWOBL.GPSAntennaBackFromTrackPivotPoint", 32767, 1000},
    {15, nullptr, "Machine.Dimensions.KWOBL.GPSAntennaHeightToBottomOfTrack", 0, 1000},
    {16, nullptr, "Machine.Dimensions.KWOBL.MachineWidthTrackToTrack", 0, 1000},
};

// Returns a pointer into the static table, which stays valid, or null for an id that has no row.
const SParameterRow* FindRow(uint16_t id) {
  for (const SParameterRow& row : kRows)
    if (row.m_wId == id) return &row;
  return nullptr;
}

void ClearFlag(const char* name) { WriteStoreInt(name, 0); }

}  // namespace

CKWOBLMeasureUpExchange::CKWOBLMeasureUpExchange(CJ1939_ControlBoxHandlerStack& stack, CK7W3Identification& controller)
    : m_stack(stack), m_controller(controller) {
  // The callbacks capture this, so the handler must not outlive the object; the destructor resets
  // it explicitly.
  m_pHandler = std::make_unique<ParameterEditing::CHandler>(
      stack, controller.GetStack(), "KWOBL controller",
      [this](const CParameterValue& parameter, uint8_t error) { OnEditResult(parameter, error); },
      [this](const CParameterValue& parameter) { OnParameterInfo(parameter); },
      [this](uint16_t first, uint16_t last, uint8_t error, uint16_t count) {
        OnInfoRangeReply(first, last, error, count);
      },
      [this](const ParameterEditing::SFailureNotice& notice) { OnRequestTimeout(notice); }, 2);
  // The loop stops before parameter 17, which is added below with the text type. SendWord and
  // SendMachineName look up these registered parameters by id.
  for (uint16_t id = kFirstParameter; id < kMachineNameParameter; ++id)
    m_pHandler->AddParameter(new CParameterValue(kWordType, id));
  m_pHandler->AddParameter(new CParameterValue(kTextType, kMachineNameParameter));
  controller.SetMessageObserver([this](const CJ1939Message& message) { m_pHandler->HandleJ1939Message(message); });
}

CKWOBLMeasureUpExchange::~CKWOBLMeasureUpExchange() {
  // The observer dereferences m_pHandler, so it has to be removed before the handler is reset.
  m_controller.SetMessageObserver({});
  // Left to the implicit order, the handler would go after the members declared below it, among
  // them the pending map and the batch that its callbacks use.
  m_pHandler.reset();
  m_mapPending.clear();
}

// ---- The manager's interface ----

void CKWOBLMeasureUpExchange::OnParInfoEditData(const CParInfoEditData& data) {
  OnInfoEditBroadcast(static_cast<uint16_t>(data.m_nFirstId), static_cast<uint16_t>(data.m_nLastId), data.m_bySource);
}

void CKWOBLMeasureUpExchange::RequestParameterInfoRange(int first, int last) {
  StartExchange(static_cast<uint16_t>(first), static_cast<uint16_t>(last));
}

// Edits left over from a finished exchange go out first, then the handler does its periodic work,
// which may report a timeout, and last comes the retry.
void CKWOBLMeasureUpExchange::Tick(DWORD now) {
  if (m_bSendEditsDue) SendFlaggedEdits();
  m_pHandler->DoPeriodicProcessing(now);
  // The signed difference keeps the comparison right when the tick count wraps: with the retry due
  // at 0x100 and now at 0xFFFFFF00, it is negative and the retry waits. A retry that falls due
  // during a running exchange stays due until that one ends.
  if (m_bRetryDue && static_cast<LONG>(now - m_dwRetryAt) >= 0 && !m_bInfoActive) {
    // Cleared before the attempt, because ScheduleRetry sets it again when the request cannot be
    // sent.
    m_bRetryDue = false;
    WriteTraceIfEnabled(kInfo, "KWOBL - Retrying the measure up exchange");
    if (!StartExchange(kFirstParameter, kLastParameter)) ScheduleRetry();
  }
}

BYTE CKWOBLMeasureUpExchange::GetControllerAddress() const { return m_controller.GetControllerAddress(); }

void CKWOBLMeasureUpExchange::OnConfigurationChange(unsigned event) {
  if (event == kChangeBladeWear || event == kChangeBladeWearAlso) {
    SendWord(kBladeWearParameter, ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth));
  } else if (event == kChangeEdgeAngle) {
    SendWord(kEdgeAngleParameter, ReadDouble(ESection::eDimensions, d::CuttingEdgeAngle));
  }
}

void CKWOBLMeasureUpExchange::OnInfoEditBroadcast(uint16_t first, uint16_t last, BYTE source) {
  if (source == m_stack.GetOwnAddress()) return;
  WriteTraceIfEnabled(kInfo,
                      "KWOBL - Received INFO_EDIT_BROADCAST with StartID - 0x%x, EndID - 0x%x, SourceAddr - 0x%x",
                      first, last, source);
  StartExchange(first, last);
}

// State changes only once the handler has taken the request, so a refused one leaves a running
// exchange as it was. An accepted one replaces the running exchange and drops the values it had
// collected.
bool CKWOBLMeasureUpExchange::StartExchange(uint16_t first, uint16_t last) {
  if (!m_pHandler->SendParameterInfoRangeRequest(first, last)) return false;
  m_bInfoActive = true;
  m_wRangeStart = first;
  m_wRangeEnd = last;
  // A provisional count until the range reply brings the real one. It must not be zero, or
  // OnParameterInfo would drop values that arrive before that reply.
  m_wOutstanding = kLastParameter;
  m_vecBatch.clear();
  m_bHaveEdgeDepth = false;
  // The old text stays in m_strReceivedName; this flag alone tells whether it belongs to the
  // current exchange.
  m_bHaveName = false;
  return true;
}

// ---- Replies ----

void CKWOBLMeasureUpExchange::OnInfoRangeReply(uint16_t first, uint16_t last, uint8_t error, uint16_t count) {
  WriteTraceIfEnabled(kInfo, "KWOBL - Info Range Reply received for range %d - %d, Error - %d, Num of params - %d",
                      first, last, error, count);
  if (!m_bInfoActive) return;
  if (error) {
    ReportFault();
    return;
  }
  // Only a reply that lies within the requested range may set the count.
  if (first >= m_wRangeStart && last <= m_wRangeEnd) m_wOutstanding = count;
}

void CKWOBLMeasureUpExchange::OnParameterInfo(const CParameterValue& parameter) {
  const uint16_t id = parameter.GetId();
  // The test for zero also keeps the decrement below from wrapping to 65535.
  if (!m_bInfoActive || id < m_wRangeStart || id > m_wRangeEnd || m_wOutstanding == 0) {
    WriteTraceIfEnabled(kWarning, "KWOBL - Dropping unexpected parameter info reply for ID - %d", id);
    return;
  }
  if (id == kMachineNameParameter) {
    std::string name;
    const uint8_t* data = parameter.GetData();
    // Copying ends at the first zero byte, at the end of the block or at 99 characters; a null
    // block gives an empty name.
    for (uint32_t i = 0; data && i < parameter.GetSize() && data[i] && name.size() < kMaxNameLength; ++i)
      name.push_back(static_cast<char>(data[i]));
    m_strReceivedName = std::move(name);
    m_bHaveName = true;
  } else if (id == kBladeWearParameter) {
    // Kept raw and out of the batch, since ReconcileEditable decides later whether the display's
    // own value takes precedence.
    m_wRawEdgeDepth = static_cast<uint16_t>(parameter.GetValue());
    m_bHaveEdgeDepth = true;
  } else {
    double value = 0;
    // A value that fails the check is left out of the batch but still counts as a reply, so one
    // bad value does not hold up the exchange.
    if (CheckedValue(id, static_cast<uint16_t>(parameter.GetValue()), &value)) m_vecBatch.push_back({id, value});
  }
  // With a count of 17, the sixteenth reply leaves 1 and the next one finishes the exchange.
  if (--m_wOutstanding == 0) FinishExchange();
}

void CKWOBLMeasureUpExchange::FinishExchange() {
  m_bInfoActive = false;
  // Must run before the batch is written, because it may add the blade wear to it.
  ReconcileEditable();
  // The settings batch: every checked value of the exchange, the store keys in one change set.
  {
    store::CChangeSet changes;
    for (const SBatchValue& value : m_vecBatch) {
      const SParameterRow* row = FindRow(value.m_wId);
      // The row cannot be null here: only values that passed CheckedValue enter the batch, and it
      // rejects ids without a row.
      if (row->m_pEntry) {
        WriteDouble(ESection::eDimensions, *row->m_pEntry, value.m_dValue);
      } else {
        store::CKeyID<double> key;
        if (key.Find(store::GetAppSettings(), row->m_pszStoreKey)) key.SetValue(value.m_dValue, &changes);
      }
    }
  }
  m_vecBatch.clear();
}

void CKWOBLMeasureUpExchange::ReconcileEditable() {
  // The edits go out at the next step: the reply that ended the exchange is still being handled
  // by the client, which forgets that parameter's request when the reply's callback returns.
  m_bSendEditsDue = false;
  // A flagged name wins over the received one, which is then not stored. An unflagged name is
  // written here directly and does not go through the batch.
  if (ReadStoreInt(kMachineNameChanged)) {
    m_bSendEditsDue = true;
  } else if (m_bHaveName) {
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, m_strReceivedName);
  }
  if (ReadStoreInt(kBladeWearChanged)) {
    m_bSendEditsDue = true;
  } else if (m_bHaveEdgeDepth) {
    double value = 0;
    // The limit check waits until here, so an out-of-range blade wear is logged only when it would
    // have been stored.
    if (CheckedValue(kBladeWearParameter, m_wRawEdgeDepth, &value)) m_vecBatch.push_back({kBladeWearParameter, value});
  }
}

void CKWOBLMeasureUpExchange::SendFlaggedEdits() {
  // Cleared before sending, so each finished exchange leads to one attempt. The store flags
  // survive a failure, and the next finished exchange raises this again.
  m_bSendEditsDue = false;
  if (ReadStoreInt(kMachineNameChanged)) SendMachineName();
  if (ReadStoreInt(kBladeWearChanged))
    SendWord(kBladeWearParameter, ReadDouble(ESection::eDimensions, d::CuttingEdgeDepth));
}

void CKWOBLMeasureUpExchange::OnEditResult(const CParameterValue& parameter, uint8_t error) {
  const uint16_t id = parameter.GetId();
  auto it = m_mapPending.find(id);
  // Results for edits that are not pending are ignored, so they neither clear a flag nor report a
  // fault.
  if (it == m_mapPending.end()) return;
  m_mapPending.erase(it);
  // A refused edit is no longer pending, but its changed flag stays set and the display's value
  // remains protected from being overwritten.
  if (error) {
    ReportFault();
    WriteTraceIfEnabled(kError, "KWOBL - Parameter Edit failed for ID - %d, Error - %d", id, error);
    return;
  }
  if (id == kBladeWearParameter) ClearFlag(kBladeWearChanged);
  if (id == kMachineNameParameter) ClearFlag(kMachineNameChanged);
  WriteTraceIfEnabled(kInfo, "KWOBL - Parameter Edit successful for ID - %d", id);
}

void CKWOBLMeasureUpExchange::OnRequestTimeout(const ParameterEditing::SFailureNotice& notice) {
  WriteTraceIfEnabled(kWarning, "KWOBL - Parameter Request Timed-out for Request - 0x%x", notice.m_bCode);
  // Becomes true only for a pending edit or the active exchange; other timeouts are logged without
  // a fault or a retry.
  bool failed = false;
  if (notice.m_bCode == kEditRequestCode && notice.m_pParameter) {
    failed = m_mapPending.erase(notice.m_pParameter->GetId()) != 0;
  } else if (notice.m_bCode == kRangeRequestCode && m_bInfoActive) {
    // The values read so far are dropped with the unfinished batch.
    m_bInfoActive = false;
    m_vecBatch.clear();
    failed = true;
  }
  if (!failed) return;
  ReportFault();
  // An unanswered request says nothing about the machine: the measure-up in use stays, and the
  // exchange (which also sends edits still flagged) is asked for again.
  WriteTraceIfEnabled(kWarning, "KWOBL - Keeping the last machine measure up parameters, retrying in %u ms",
                      static_cast<unsigned>(kRetryDelayMs));
  ScheduleRetry();
}

// ---- Sends ----

bool CKWOBLMeasureUpExchange::SendWord(uint16_t id, double value) {
  CParameterValue* parameter = m_pHandler->FindParameter(id);
  // This inverts only table rows with offset 0 and divisor 1000, as parameters 7 and 8 have.
  // Rounding makes 0.1204 send as 120; the largest value that fits the word is 65.535.
  const double raw = std::round(value * 1000);
  if (!parameter || !std::isfinite(raw) || raw < 0 || raw > 65535) {
    WriteTraceIfEnabled(kError, "KWOBL - Value %.3f of parameter ID - %d cannot be sent", value, id);
    return false;
  }
  // The handler's own parameter carries the value, so that its resends send it too.
  parameter->SetValue(static_cast<uint32_t>(raw));
  if (!m_pHandler->SendParameterEditRequest(*parameter)) return false;
  // Recorded only after the handler has taken the request, as OnEditResult and OnRequestTimeout
  // act only on ids found here.
  m_mapPending[id] = kPendingSent;
  return true;
}

bool CKWOBLMeasureUpExchange::SendMachineName() {
  CParameterValue* parameter = m_pHandler->FindParameter(kMachineNameParameter);
  const std::string name = ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName);
  m_vecNameOut.assign(name.begin(), name.end());
  // The terminating zero is part of the block, so "D6" is sent as three bytes.
  m_vecNameOut.push_back(0);
  parameter->SetBlock(m_vecNameOut.data(), static_cast<uint32_t>(m_vecNameOut.size()));
  if (!m_pHandler->SendParameterEditRequest(*parameter)) return false;
  m_mapPending[kMachineNameParameter] = kPendingSent;
  return true;
}

// ---- Checks and faults ----

bool CKWOBLMeasureUpExchange::CheckedValue(uint16_t id, uint16_t raw, double* value) const {
  // The converted value is written to the output even when the limit check fails, so callers may
  // use it only when the result is true.
  const SParameterRow* row = FindRow(id);
  if (!row) return false;
  *value = (raw - row->m_dOffset) / row->m_dDivisor;
  // An entry or store key that cannot be found counts as out of range, and the value is not
  // stored.
  bool inRange = false;
  if (row->m_pEntry) {
    CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
    CRegEntry<double>* entry = key ? key->GetDoubleEntry(*row->m_pEntry) : nullptr;
    inRange = entry && entry->IsInRange(*value);
  } else {
    store::CKeyID<double> key;
    inRange = key.Find(store::GetAppSettings(), row->m_pszStoreKey) && key.IsValueInRange(*value);
  }
  if (!inRange)
    WriteTraceIfEnabled(kWarning, "KWOBL - Parameter ID - %d value %.3f is outside its limits, not stored", id, *value);
  return inRange;
}

void CKWOBLMeasureUpExchange::ReportFault() {
  using CCommand = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
  auto payload = std::make_shared<const CCommand>(CCommand{static_cast<EDeviceCommandEvent>(kFaultEvent), 0});
  (new CMessage<CCommand>(payload))->Publish();
}

void CKWOBLMeasureUpExchange::ScheduleRetry() {
  m_bRetryDue = true;
  // A further failure before the retry pushes the time back, so at most one retry is outstanding.
  m_dwRetryAt = GetCurrentTickCount() + kRetryDelayMs;
}

void RegisterKWOBLMeasureUpExchange() {
  SetKWOBLMeasureUpFactory([](CJ1939_ControlBoxHandlerStack& stack,
                              CK7W3CrelvaneCANDeviceHandler* controller) -> std::shared_ptr<CKWOBLMachineMeasureUpTTT> {
    CK7W3Identification* identification = controller ? controller->GetIdentification() : nullptr;
    // Without a controller or its identification the manager still gets an object, the default
    // one, rather than null.
    if (!identification) return std::make_shared<CKWOBLMachineMeasureUpTTT>();
    // The exchange keeps references to both arguments and uses the identification again in its
    // destructor, so both must outlive it.
    return std::make_shared<CKWOBLMeasureUpExchange>(stack, *identification);
  });
}

}  // namespace kwobl

#pragma once
// CKWOBLMeasureUpExchange: keeps the KWOBL dozer controller's machine measure-up (blade size,
// cutting-edge geometry, antenna and track positions, chassis calibration, machine name) in step
// with the display's settings through the parameter-editing protocol. The controller announces a
// change with a broadcast; the object then reads parameters 1 to 17 into one settings batch,
// committed when the last expected reply is in. The two values the operator edits on the display
// (the machine name and the blade wear, flagged by "Temp.Dimensions.KWOBL.MachineNameChanged" and
// "...BladeWearChanged") are written back to the controller instead of being overwritten.
//
// Every value is checked against its key's hard limits before it is stored: the controller's
// word does not go into the machine dimensions unchecked. A controller error or a request that is
// not answered is reported (device command event 5) and logged; the last good measure-up stays in
// use and the exchange is asked for again kRetryDelayMs later.
//
// The KWOBL dozer manager makes one through the factory RegisterKWOBLMeasureUpExchange installs.
// It talks to the controller over the stack with which the controller's handler follows it (one
// stack a peer, so that a multi-frame reply is acknowledged once), and sees the controller's
// multi-frame replies through it. I/O manager thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/control/KWOBLMachineMeasureUp.h"
#include "devices/j1939handler/ParameterEditingHandler.h"

class CJ1939_ControlBoxHandlerStack;
class CK7W3Identification;

namespace kwobl {

class CKWOBLMeasureUpExchange final : public CKWOBLMachineMeasureUpTTT {
 public:
  static constexpr uint16_t kFirstParameter = 1;
  static constexpr uint16_t kLastParameter = 17;
  static constexpr uint16_t kBladeWearParameter = 7;
  static constexpr uint16_t kEdgeAngleParameter = 8;
  static constexpr uint16_t kMachineNameParameter = 17;
  static constexpr unsigned kFaultEvent = 5;  // device command event of a failed exchange
  static constexpr uint8_t kEditRequestCode = 192;
  static constexpr uint8_t kRangeRequestCode = 196;
  static constexpr DWORD kRetryDelayMs = 5000;
  static constexpr uint8_t kPendingSent = 2;
  static constexpr const char* kBladeWearChanged = "Temp.Dimensions.KWOBL.BladeWearChanged";
  static constexpr const char* kMachineNameChanged = "Temp.Dimensions.KWOBL.MachineNameChanged";

  CKWOBLMeasureUpExchange(CJ1939_ControlBoxHandlerStack& stack, CK7W3Identification& controller);
  ~CKWOBLMeasureUpExchange() override;
  CKWOBLMeasureUpExchange(const CKWOBLMeasureUpExchange&) = delete;
  CKWOBLMeasureUpExchange& operator=(const CKWOBLMeasureUpExchange&) = delete;

  // CKWOBLMachineMeasureUpTTT
  // Changes 10 and 90 send the blade wear (parameter 7), 89 the cutting-edge angle (8).
  void OnConfigurationChange(unsigned event) override;
  void OnParInfoEditData(const CParInfoEditData& data) override;
  void RequestParameterInfoRange(int first, int last) override;
  void Tick(DWORD now) override;
  BYTE GetControllerAddress() const override;

  // A change broadcast of the controller; one from this unit's own address is ignored.
  void OnInfoEditBroadcast(uint16_t first, uint16_t last, BYTE source);

  bool IsInfoActive() const { return m_bInfoActive; }
  bool IsRetryDue() const { return m_bRetryDue; }
  const std::map<uint16_t, uint8_t>& GetPendingEdits() const { return m_mapPending; }
  ParameterEditing::CHandler& GetHandler() { return *m_pHandler; }

 private:
  struct SBatchValue {
    uint16_t m_wId;
    double m_dValue;
  };

  bool StartExchange(uint16_t first, uint16_t last);
  void OnInfoRangeReply(uint16_t first, uint16_t last, uint8_t error, uint16_t count);
  void OnParameterInfo(const ParameterEditing::CParameterValue& parameter);
  void OnEditResult(const ParameterEditing::CParameterValue& parameter, uint8_t error);
  void OnRequestTimeout(const ParameterEditing::SFailureNotice& notice);
  void FinishExchange();
  void ReconcileEditable();
  void SendFlaggedEdits();
  void ReportFault();
  void ScheduleRetry();
  bool SendWord(uint16_t id, double value);
  bool SendMachineName();
  // The value in the key's units, or false (logged) when it lies outside the key's hard limits.
  bool CheckedValue(uint16_t id, uint16_t raw, double* value) const;

  CJ1939_ControlBoxHandlerStack& m_stack;
  CK7W3Identification& m_controller;
  std::unique_ptr<ParameterEditing::CHandler> m_pHandler;
  std::map<uint16_t, uint8_t> m_mapPending;
  bool m_bInfoActive = false;
  uint16_t m_wRangeStart = 0;
  uint16_t m_wRangeEnd = 0;
  uint16_t m_wOutstanding = 0;
  uint16_t m_wRawEdgeDepth = 0;
  bool m_bHaveEdgeDepth = false;
  std::string m_strReceivedName;
  bool m_bHaveName = false;
  std::vector<SBatchValue> m_vecBatch;
  std::vector<uint8_t> m_vecNameOut;  // the block of a machine-name edit, kept while it is sent
  bool m_bSendEditsDue = false;
  bool m_bRetryDue = false;
  DWORD m_dwRetryAt = 0;
};

// Installs the factory that gives every KWOBL dozer manager with a K7W3 controller a
// CKWOBLMeasureUpExchange (without one, the manager's default object).
void RegisterKWOBLMeasureUpExchange();

}  // namespace kwobl

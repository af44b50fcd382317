#pragma once
// The bench of one 2D height sensor: a laser receiver (optionally on an electric mast that first
// searches for the beam) or a sonic tracer, on the left or right of the blade, or both masts
// together under "Lift + Lift, Linked". The processor writes the bench point offset into the
// vertical guidance settings, asks the sensor's handler to bench, lets the operator choose when
// the receiver saw several strikes, puts the controls into benching mode meanwhile and tells its
// owner how the bench ended.
//
// Benching moves the blade only while the controls are in benching mode, so that mode is entered
// once, when the bench starts, and every way out restores the controls mode exactly once: the
// device's last answer, Esc, the owner going away, the program shutting down, the benched sensor
// lost, or a request left unanswered beyond its time-out. Each of these also stops the request
// that runs. A bench that does not succeed leaves the reference offsets as they were before it.
// Strike positions that are not finite are never sent. UI thread only: bus messages reach the
// processor through its own hidden window.

#include <memory>
#include <vector>

#include "Kelvor/runscreen/DisplayManager.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/SensorPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/WindowTimer.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "devices/sensors/RawLaserStrike.h"

class CActionMessageWindow;

namespace bench {

// Whether benching may run with automatics: the controls drive both the lift (or left) and the
// tilt (or right) valves, the machine senses its cross slope, and it is not an excavator or a
// backhoe loader.
bool IsBenchWithAutomaticsAllowed();

// Millimetres and tenths of a millimetre as the bench requests carry them, truncated toward zero.
LONG ToBenchMillimetres(double metres);
LONG ToBenchTenthMillimetres(double metres);

class C1DBenchProcessor : public CNonThreadedWindowMessageQueue, public CQuickBench {
 public:
  static constexpr int kLaserReceiver = 3;
  static constexpr int kSonicTracer = 4;
  static constexpr int kLinkedMethod = 10;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  // Beyond the request's own time-out, so that the handler's time-out answer comes first.
  static constexpr DWORD kGiveUpMarginMs = 1000;
  static constexpr DWORD kProgressMinimumMs = 1000;
  static constexpr double kAbsent = 1e308;
  enum EResult { eSuccess = 0, eFailed = 1, eTooCloseToEdge = 2, eTimedOut = 3 };

  // parent: the window the strike selection and the error boxes open over.
  C1DBenchProcessor(CBenchingOwner* owner, CWnd* parent, int sensorType, bool left, bool quick);
  ~C1DBenchProcessor() override;

  // Takes the progress message; false when the bench did not start (nothing was sent).
  bool StartBenchProcess(std::unique_ptr<CActionMessageWindow> progress);
  void SetBenchPointOffset(double metres);
  void CancelBench() override;
  bool StartQuickBench(std::unique_ptr<CActionMessageWindow> progress, double offset);
  void EnterBenchingControlsMode();
  void RestoreControlsMode();
  void ReverseSearch();
  void StopSearch();
  // The owner is going away for good (its window closes, the program shuts down): the bench
  // stops as though cancelled and the owner hears nothing more.
  void Detach();

  // --- CQuickBench ---
  bool Start(CWnd* over) override;
  bool IsBenching() const override;

  bool IsRequestPending() const { return m_pRequest != nullptr; }
  bool IsSearchingForBeam() const { return m_bSearchingForBeam; }
  bool IsLinkedBench() const { return m_bLinked; }
  bool IsLeft() const { return m_bLeft; }
  bool IsQuick() const { return m_bQuick; }
  bool IsInBenchingControlsMode() const { return m_bBenchingControlsMode; }
  bool IsElectricMastLaserBench() const;
  double GetCurrentBenchPointOffset() const;
  int GetResult() const { return m_nResult; }
  int GetSensorType() const { return m_nSensorType; }
  const std::shared_ptr<const CRequest>& GetCurrentRequest() const { return m_pRequest; }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CRawLaserStrike> strike) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct SStoredOffsets {
    double m_dReference = kAbsent;
    double m_dLiftVertical = kAbsent;
  };

  void SendRequest(std::shared_ptr<const CRequest> request);
  void SendBenchRequest();
  void Record(int result);
  void ProcessFinalBenchResponse(LONG status);
  bool ProcessMultiStrikeResponse(const CResponse& response);
  void BenchingHasStopped(bool failed);
  void HideProgress();
  // Writes the offset to the benched side(s); the first write of a bench keeps what it replaced.
  void WriteOffsets(double offset, bool absentSetpoint);
  void RestoreOffsets();
  void RestoreFlashingMessages();
  void FinishOwner();
  // Stops the running request and ends the bench with `result` (a way out without an answer).
  void Abandon(int result);
  bool IsBenchedDevice(int device) const;
  bool SidesWritten(bool left) const { return m_bLinked || m_bLeft == left; }

  CBenchingOwner* m_pOwner;
  CWnd* m_pParent;
  std::unique_ptr<CActionMessageWindow> m_pProgress;
  int m_nSensorType;
  bool m_bLinked = false;
  bool m_bLeft;
  bool m_bQuick;
  bool m_bBenchingControlsMode = false;
  bool m_bSearchingForBeam = false;
  bool m_bMessagesSuppressed = false;
  double m_dBenchPointOffset = kAbsent;
  double m_dLastStrike = kAbsent;
  LONG m_lBenchRequestType = 34;
  int m_nResult = eSuccess;
  std::shared_ptr<const CRequest> m_pRequest;
  unsigned m_uResponsesOutstanding = 0;
  // What the first offset write of a bench replaced, per side; restored when the bench fails.
  bool m_bOffsetsSaved = false;
  SStoredOffsets m_saved[2];  // left, right
  std::shared_ptr<CThreadedTimer> m_pGiveUpTimer;
};

}  // namespace bench

#pragma once
// The extendable stick's calibration: a four-page wizard that checks that the stick's extension
// sensor (device 72) is connected, then takes its averaged reading with the stick fully retracted
// and fully extended, and on Finish stores both readings (change 31). A reading is taken only when
// its window is steady (population variance at most 0.00174) and, where a reference is known,
// within 0.1 of it; leaving the wizard early stores nothing. UI thread only.

#include <memory>

#include "Kelvor/dialogs/calibration/RequestEntries.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/entries/Entry.h"

class CCANSensorDiagnostics;

namespace HexEStickCalibrationDialog {

constexpr UINT kPageId = 5138;
constexpr int kHeader = 3521, kInstructions = 3523, kContinueLine = 3522;
constexpr int kEStickSensor = 72;
constexpr double kVarianceLimit = 0.00174;
constexpr double kReferenceTolerance = 0.1;

// Going on from the first page: the device list (request 67) must hold device 72 connected.
class CCheckSensorConnectedEntry : public UI::CRequestEntryBase {
 public:
  CCheckSensorConnectedEntry();
  void Proceed(UI::CProceedObject* proceed) override;
  using UI::CRequestEntryBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

 protected:
  std::shared_ptr<const CRequest> MakeRequest() override;

 private:
  UI::CProceedObject* m_pProceed = nullptr;
};

// Starts a new averaging of the sensors and goes on at once.
class CTriggerSensorAveragingEntry : public UI::CEntry {
 public:
  void Proceed(UI::CProceedObject* proceed) override;
};

// Waits for the sensor's averaged reading and checks it; the page goes on with a good one.
class CWaitforAveragedSensorDataEntry : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  enum EState { eIdle = 0, eWaiting = 1, eReceived = 2, eAccepted = 3 };
  // reference: the reading expected within 0.1; 1e308 for none.
  explicit CWaitforAveragedSensorDataEntry(double reference);
  ~CWaitforAveragedSensorDataEntry() override;

  void Initialise(CWnd* dialog) override;
  void Proceed(UI::CProceedObject* proceed) override;
  void OnDialogDestroyed() override;

  using CNonThreadedWindowMessageQueue::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  // Finish applies the accepted reading; the pages forget theirs when they close.
  void Apply() override { m_dApplied = m_dResult; }

  int GetState() const { return m_nState; }
  double GetResult() const { return m_dResult; }
  double GetApplied() const { return m_dApplied; }

 private:
  void Reset();
  double m_dReference;
  int m_nState = eIdle;
  double m_dResult = 1e308;
  double m_dApplied = 1e308;
  DWORD m_dwSince = 0;
  UI::CProceedObject* m_pProceed = nullptr;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
};

}  // namespace HexEStickCalibrationDialog

namespace excavator {
// Builds and runs the wizard; on Finish stores the retracted and extended readings. The wizard's
// result (UI::CWizardPage::EWizardResult).
int StartEStickCalibration(CWnd* parent);
}  // namespace excavator

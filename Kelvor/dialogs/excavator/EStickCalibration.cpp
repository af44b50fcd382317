/*
 * Builds a wizard from small entries that run one after another: an entry hands control on by
 * calling Proceed on the object it was given, at once or later when a message arrives. The first
 * page asks for the device list; each of the two middle pages starts an averaging and then waits
 * for a diagnostics message that carries it. A refused step shows a box and ends the page's cycle,
 * so the next OK runs the entries again. An accepted reading becomes the entry's result, then its
 * applied value, and reaches the settings only after the wizard has returned.
 */
#include "Kelvor/dialogs/excavator/EStickCalibration.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/IconStatic.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace HexEStickCalibrationDialog {

namespace {
constexpr LONG kDeviceListRequest = 67;
constexpr int kBoldFont = 4;

void Box(const char* text) { ShowMessageBoxStrings(" ", text, "Press OK to continue."); }

// A page of this wizard: an entry's refusal ends the OK cycle and keeps the page, so that the
// operator's next OK starts the step again.
class CEStickPage : public UI::CWizardPage {
 public:
  using UI::CWizardPage::CWizardPage;
  // Entries know their page only as a CWnd, so this gives them a way to end its cycle.
  void StayOnPage() { EndProceedCycle(); }
};

// Does nothing for a null dialog or one that is not a page of this wizard.
void StayOnPage(CWnd* dialog) {
  if (auto* page = dynamic_cast<CEStickPage*>(dialog)) page->StayOnPage();
}
}  // namespace

CCheckSensorConnectedEntry::CCheckSensorConnectedEntry()
    : UI::CRequestEntryBase(1, std::make_unique<UI::CActionMessageWindowProgressHandler>("Checking for sensor", ""),
                            std::make_unique<UI::CQMMessageBoxFunctor>(
                                " ", "The sensor is not connected or configured properly.", "Press OK to continue.")) {}

std::shared_ptr<const CRequest> CCheckSensorConnectedEntry::MakeRequest() {
  return std::make_shared<const CRequest>(kDeviceListRequest, 0, 10000);
}

// The pointer only marks that an operator's OK is pending; nothing is called through it here. It
// is set before the base runs, so that an answer handled inside that call would already find it.
void CCheckSensorConnectedEntry::Proceed(UI::CProceedObject* proceed) {
  m_pProceed = proceed;
  UI::CRequestEntryBase::Proceed(proceed);
}

// Turns a successful list without a connected sensor into a failed response with the same id, so
// that the base treats it like any other failure. With state 2 the base sees eResponseFailed; with
// state 3 it sees the list itself. Answers to other requests go through unchanged.
void CCheckSensorConnectedEntry::ProcessMessage(std::shared_ptr<const CResponse> response) {
  const std::shared_ptr<const CRequest>& request = GetRequest();
  const bool answer = response && request && response->m_dwRequestId == request->GetId();
  if (answer && response->m_lStatus == eResponseDone) {
    bool connected = false;
    if (const auto* list = dynamic_cast<const CDeviceInfoResponse*>(response.get()))
      for (const CDeviceHandlerConnectionInfo& record : list->m_records)
        if (record.m_nSystemDevice == kEStickSensor) connected = record.m_nConnectionState == 3;
    // A list without the sensor connected is this check's failure.
    if (!connected) response = std::make_shared<const CResponse>(response->m_dwRequestId, eResponseFailed);
  }
  // Worked out after the replacement above, so a missing sensor counts too. A progress message is
  // neither success nor failure and must not end the cycle.
  const bool failed = answer && response->m_lStatus != eResponseDone && response->m_lStatus != kProgressResult;
  UI::CRequestEntryBase::ProcessMessage(response);
  // The page stays after the error box and takes the operator's next OK as a new check.
  if (failed && std::exchange(m_pProceed, nullptr)) StayOnPage(GetDialog());
}

// Has to stand before the waiting entry on a page, because that entry never asks for an averaging
// itself.
void CTriggerSensorAveragingEntry::Proceed(UI::CProceedObject* proceed) {
  PublishSharedRequest(calibration::MakeSensorDataRequest());
  proceed->Proceed();
}

// The subscription lasts as long as the entry, not just the wait, so ProcessMessage also gets
// diagnostics at other times and must filter them by state.
CWaitforAveragedSensorDataEntry::CWaitforAveragedSensorDataEntry(double reference) : m_dReference(reference) {
  SubscribeToMessage<CCANSensorDiagnostics>(this);
}

CWaitforAveragedSensorDataEntry::~CWaitforAveragedSensorDataEntry() {
  UnsubscribeFromMessage<CCANSensorDiagnostics>(this);
}

void CWaitforAveragedSensorDataEntry::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  Reset();
}

// 1e308 stands for no reading. m_dApplied is deliberately left out: closing the dialog also comes
// through here, and the applied reading is fetched after the wizard has closed.
void CWaitforAveragedSensorDataEntry::Reset() {
  m_nState = eIdle;
  m_dResult = 1e308;
  m_pProceed = nullptr;
  if (m_pMessage) m_pMessage->Hide(0);
}

// The message window was made for this dialog, so it goes with it; a later wait makes a new one.
void CWaitforAveragedSensorDataEntry::OnDialogDestroyed() {
  Reset();
  m_pMessage.reset();
}

// An entry that already holds an accepted reading passes control straight on. After a refusal the
// state is eReceived, so the next OK begins a fresh wait with a new start time.
void CWaitforAveragedSensorDataEntry::Proceed(UI::CProceedObject* proceed) {
  if (m_nState == eAccepted) {
    proceed->Proceed();
    return;
  }
  m_nState = eWaiting;
  m_dwSince = GetCurrentTickCount();
  m_pProceed = proceed;
  if (!m_pMessage) m_pMessage = std::make_unique<CActionMessageWindow>(GetDialog());
  m_pMessage->Show("Calibrating...", std::string());
}

void CWaitforAveragedSensorDataEntry::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (m_nState != eWaiting || !diagnostics) return;
  // The record is held for the whole method because reading points into it. Its age is tested as a
  // signed difference, which survives the tick counter's wrap: a start at 0xFFFFFFF0 and a stamp
  // of 0x10 give +32 and count, while a stamp 5 ticks before the start gives -5 and is ignored.
  std::shared_ptr<const CSensorData> record = diagnostics->Get(kEStickSensor);
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(record.get());
  // Only an average completed for this wait counts.
  if (!reading || record->GetStatus() != eSensorDataAveraged ||
      static_cast<LONG>(record->GetTimeStamp() - m_dwSince) < 0)
    return;
  if (m_pMessage) m_pMessage->Hide(1000);
  // Leaving eWaiting before the box or Proceed makes any diagnostics that arrive meanwhile fall
  // out at the state check.
  m_nState = eReceived;
  UI::CProceedObject* proceed = std::exchange(m_pProceed, nullptr);
  const CAveragingDoubleBuffer& buffer = reading->m_average;
  const double mean = buffer.m_dwCount ? buffer.GetMean() : 1e308;
  // The first reason that applies is shown, and the reading is compared with its reference only
  // once the window is known to be filled and steady. The negated comparison also refuses a
  // variance that is not a number. Against a reference of 1.2, a mean of 1.25 is 0.05 away and
  // passes; 0.15 against 0 is refused.
  const char* refused = nullptr;
  if (buffer.m_dwCount == 0) {
    refused = "Sensor data is not available.";
  } else if (!(buffer.GetVariance() <= kVarianceLimit)) {
    refused = "Too much movement to take a reading for calibration.";
  } else if (mean == 1e308 || !std::isfinite(mean) ||
             (m_dReference != 1e308 && std::fabs(mean - m_dReference) > kReferenceTolerance)) {
    refused = "Sensor Calibration Error";
  }
  if (refused) {
    Box(refused);
    if (proceed) StayOnPage(GetDialog());
    return;
  }
  // State and result are set before Proceed, which may leave this page.
  m_nState = eAccepted;
  m_dResult = mean;
  if (proceed) proceed->Proceed();
}

}  // namespace HexEStickCalibrationDialog

namespace excavator {

int StartEStickCalibration(CWnd* /*parent*/) {
  using namespace HexEStickCalibrationDialog;
  using UI::CWizardPage;
  std::vector<std::unique_ptr<CWizardPage>> pages;
  // All four pages use the same dialog template, so entries must set the texts and hide or show
  // the controls for each page.
  for (int i = 0; i < 4; ++i) {
    pages.push_back(std::make_unique<CEStickPage>(kPageId));
    pages.back()->AddEntry(std::make_unique<UI::CSetCaption>(std::string("E-Stick Sensor Calibration")));
  }
  pages[0]
      ->AddEntry(std::make_unique<UI::CHideControl>(kHeader))
      .AddEntry(std::make_unique<UI::CSetControlText>(
          kInstructions, std::string("Complete the following steps to prepare the E-Stick for calibration.\n  1. "
                                     "Fully retract stick.\n  2. Fully retract boom, lock boom and force latch.\n  3. "
                                     "Lock and force swing pin.\n  4. Fully deploy stabilizers and level machine "
                                     "roll.\n  5. Fully extend E-Stick and verify free motion.\n  6. Retract E-Stick")))
      .AddEntry(std::make_unique<UI::CIconStatic>(kContinueLine, "Press %right to continue"))
      .AddEntry(std::make_unique<CCheckSensorConnectedEntry>());
  // A fully retracted stick has to read about 0, so means from -0.1 to 0.1 are accepted.
  auto retracted = std::make_unique<CWaitforAveragedSensorDataEntry>(0.0);
  // The plain pointer stays good after the move: the page owns the entry, and pages lives until
  // this function returns.
  CWaitforAveragedSensorDataEntry* retractedWait = retracted.get();
  pages[1]
      ->AddEntry(std::make_unique<UI::CSetControlText>(kHeader, std::string("Retracted Calibration"), kBoldFont))
      .AddEntry(std::make_unique<UI::CSetControlText>(kInstructions, std::string("Fully retract the E-Stick")))
      .AddEntry(std::make_unique<CTriggerSensorAveragingEntry>())
      .AddEntry(std::move(retracted));
  // A range that is not finite becomes 1e308, which switches the reference check off and leaves
  // only the steadiness check.
  const double range = ReadDouble(ESection::eDimensions, regid::Dimensions::EStickExtensionRange);
  auto extended = std::make_unique<CWaitforAveragedSensorDataEntry>(std::isfinite(range) ? range : 1e308);
  CWaitforAveragedSensorDataEntry* extendedWait = extended.get();
  pages[2]
      ->AddEntry(std::make_unique<UI::CHideControl>(kContinueLine))
      .AddEntry(std::make_unique<UI::CSetControlText>(kHeader, std::string("Extended Calibration"), kBoldFont))
      .AddEntry(std::make_unique<UI::CSetControlText>(kInstructions, std::string("Fully extend the E-Stick")))
      .AddEntry(std::make_unique<CTriggerSensorAveragingEntry>())
      .AddEntry(std::move(extended));
  pages[3]
      ->AddEntry(std::make_unique<UI::CSetControlText>(kHeader, std::string("Finished"), kBoldFont))
      .AddEntry(std::make_unique<UI::CSetControlText>(
          kInstructions, std::string("The E-Stick calibration is now complete. Press Finish to save the calibration.")))
      .AddEntry(std::make_unique<UI::CHideControl>(kContinueLine));
  // The first page runs the wizard and gets plain pointers to the others; the vector keeps
  // ownership of them all.
  for (size_t i = 1; i < pages.size(); ++i) pages[0]->AppendPage(pages[i].get());
  const int result = pages[0]->RunWizard();
  // Only readings taken and checked are stored, and only on Finish.
  const double retractedReading = retractedWait->GetApplied(), extendedReading = extendedWait->GetApplied();
  // Both readings are stored or neither is, so the settings never get a new retracted value beside
  // an old extended one from here.
  if (result == CWizardPage::eWizardFinished && retractedReading != 1e308 && extendedReading != 1e308) {
    WriteDouble(ESection::eDimensions, regid::Dimensions::EStickRetractedCalibration, retractedReading);
    WriteDouble(ESection::eDimensions, regid::Dimensions::EStickExtendedCalibration, extendedReading);
    // Published after both writes, so that a listener reading the settings finds the new pair.
    PublishConfigurationChange(31, 0);
  }
  return result;
}

}  // namespace excavator

/*
 * Moves scratchpad files between the root folder and a total station through requests that are
 * answered later by message. A softkey leads to SendRequest, which keeps the request and shows the
 * wait window; the matching CResponse releases both and puts its result in the status line. The
 * kept request is at once the busy mark and the filter for answers, so it is set before
 * publishing. Template and deletion work on the files directly, even while a request is pending.
 * Refresh rebuilds the list and the key captions from the folder, and one name check covers both
 * what is listed and what becomes a path.
 */
#include "Kelvor/dialogs/developer/LoadScratchPadDialog.h"

#include <cmath>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/file/SafeFile.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/totalstation/RequestWithFilename.h"
#include "devices/totalstation/ScratchPad.h"
#include "host/file/FileSystem.h"
#include "host/kernel/Tick.h"

namespace developer {

namespace {

// Softkey indexes count from zero: 0 is F1 and 5 is F6.
constexpr int kSaveKey = 0;
constexpr int kLoadKey = 1;
constexpr int kTemplateKey = 2;
constexpr int kDeleteKey = 5;
// The prefix and the extension make up the search pattern as well as the name check, so both
// follow a change here.
constexpr const char* kPrefix = "Scratch";
constexpr const char* kExtension = ".txt";
constexpr const char* kCouldNotOpen = "ERROR: Could not open file.";
constexpr const char* kSuccess = "Success!";
// Filled, so that the message reads over the list.
constexpr COLORREF kWaitBackground = RGB(255, 255, 255);

bool EqualsIgnoringCase(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b) == 0; }

// Does not check the title. Callers pass a fixed title, one built from a time stamp, or one that
// has passed IsScratchPadFileName.
std::string InRootFolder(const std::string& title) { return GetRootFolder() + "\\" + title + kExtension; }

// Builds the same records on each call; only the date and time differ.
std::shared_ptr<CScratchPad> MakeTemplate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  auto pad = std::make_shared<CScratchPad>("Dravin", 1, 0, 0, now);
  auto instrument = std::make_shared<CScratchPad::CInstrumentPoint>();
  instrument->m_strName = "SouthPillar";
  instrument->m_dNorthing = 704753.285;
  instrument->m_dEasting = 288338.864;
  instrument->m_dElevation = 16.408;
  instrument->m_dInstrumentHeight = 1.65;
  instrument->m_dAngleCorrection = 0;
  auto reference = std::make_shared<CScratchPad::CReferencePoint>();
  reference->m_strName = "WestPillar";
  reference->m_dNorthing = 704838.945;
  reference->m_dEasting = 288218.112;
  reference->m_dElevation = 16.63;
  // The observation of the reference point from the instrument point.
  const double north = reference->m_dNorthing - instrument->m_dNorthing;
  // The differences are 85.66 north, -120.752 east and 0.222 up; the angles and the distance below
  // follow from them.
  const double east = reference->m_dEasting - instrument->m_dEasting;
  const double up = reference->m_dElevation - instrument->m_dElevation;
  // East comes first, so the angle is counted from north and is negative towards the west, as it
  // is here.
  reference->m_lHorizontalAngle = RadiansToScratchPadUnits(std::atan2(east, north));
  // Counted from the zenith: a level sight gives a quarter turn, and the small rise of 0.222 makes
  // it slightly less.
  reference->m_lVerticalAngle = RadiansToScratchPadUnits(std::atan2(std::hypot(north, east), up));
  // The cast drops the fraction: 148.05 becomes 148.
  reference->m_lSlopeDistance = static_cast<long>(std::sqrt(north * north + east * east + up * up));
  auto environment = std::make_shared<CScratchPad::CEnvironmental>();
  environment->m_dPpm = 0;
  environment->m_dHorizontalScale = 1.0;
  environment->m_dTemperature = 20.0;
  environment->m_dPressure = 1013.25;
  auto window = std::make_shared<CScratchPad::CSearchWindow>();
  window->m_lTop = 800000;
  window->m_lBottom = 1200000;
  window->m_lLeft = 0;
  window->m_lRight = 1000000;
  window->m_nWindowNumber = 0;
  // The records appear in the file in the order they are appended.
  pad->Append(instrument);
  pad->Append(reference);
  pad->Append(environment);
  pad->Append(window);
  return pad;
}

}  // namespace

// Codes outside the list, such as 2 and 3, give null, and the caller then keeps the text already
// shown.
const char* GetScratchPadResultText(LONG code) {
  switch (code) {
    case 0: return kSuccess;
    case 1: return "Failed!";
    case 4:
    case 39: return "Tamso not ready. Start ZWJ first.";
    case 40: return kCouldNotOpen;
    case 41: return "ERROR: Failed to read file.";
    case 42: return "ERROR: Failed to write file.";
    default: return nullptr;
  }
}

bool IsScratchPadFileName(const std::string& name) {
  const size_t prefix = std::char_traits<char>::length(kPrefix);
  const size_t extension = std::char_traits<char>::length(kExtension);
  // At least 7 + 4 = 11 characters, so "Scratch.txt" just passes. Without this check the
  // subtraction below could wrap around for a short name.
  if (name.size() < prefix + extension) return false;
  // The folder listing matches letters in any case: so does the check.
  if (!EqualsIgnoringCase(name.substr(0, prefix), kPrefix) ||
      !EqualsIgnoringCase(name.substr(name.size() - extension), kExtension))
    return false;
  // Keeps the path inside the root folder. The test for two dots also turns away "Scratch..txt",
  // which has no folder part.
  return name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

std::string WriteScratchPadTemplate(const std::string& path) {
  CSafeFile file(0);
  if (!file.OpenSafely(path.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) return kCouldNotOpen;
  // The result is kept and not returned at once, because the file has to be closed either way.
  const bool written = MakeTemplate()->Write(file);
  // A failed write never reaches the name: the working file is dropped on close.
  const bool closed = file.Close();
  // Both results count, since writing may still fail while the file is being closed.
  return written && closed ? kSuccess : "ERROR: Failed to write file.";
}

CLoadScratchPadDialog::CLoadScratchPadDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {}

// Repeats the release for a dialog destroyed without OnBeforeDestroy; after it, both calls find
// nothing to do.
CLoadScratchPadDialog::~CLoadScratchPadDialog() {
  ReleaseRequest();
  m_pWaitMessage.reset();
}

// Until this has run the list has no window, which is what the m_hWnd tests in Refresh and
// GetSelectedPath are for.
void CLoadScratchPadDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CLoadScratchPadDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  // Made once and used for each request. It does not exist before this point or after
  // OnBeforeDestroy, so its users test the pointer.
  m_pWaitMessage = std::make_unique<CActionMessageWindow>(this);
  Refresh();
}

void CLoadScratchPadDialog::OnBeforeDestroy() {
  // An answer that comes after the dialog has closed is not seen.
  ReleaseRequest();
  m_pWaitMessage.reset();
  CSubscribingDialog::OnBeforeDestroy();
}

// The selection is not kept: after each refresh the first entry is selected again.
void CLoadScratchPadDialog::Refresh() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  auto caption = [keys](int index, const char* text) {
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr)
      button->SetCaption(text, 0);
  };
  caption(kSaveKey, "Save\nScratchpad");
  caption(kTemplateKey, "Save\nTemplate");
  if (!m_list.m_hWnd) return;
  m_list.ResetContent();
  std::vector<std::string> names;
  // The pattern is only a first sieve; each name found still has to pass the full check below.
  FindAndAppendFiles(GetRootFolder(), std::string(kPrefix) + "*" + kExtension, names);
  const size_t extension = std::char_traits<char>::length(kExtension);
  for (const std::string& name : names)
    if (IsScratchPadFileName(name)) m_list.AddString(name.substr(0, name.size() - extension).c_str());
  const bool any = m_list.GetCount() > 0;
  if (any) m_list.SetCurSel(0);
  // An empty caption disables the key, so load and delete are offered only when there is a file to
  // use.
  caption(kLoadKey, any ? "Load\nScratchpad" : "");
  caption(kDeleteKey, any ? "Delete\nFile" : "");
}

// Empty in three cases: the list has no window, nothing is selected, or the name fails the check.
std::string CLoadScratchPadDialog::GetSelectedPath() const {
  if (!m_list.m_hWnd) return std::string();
  const int selected = m_list.GetCurSel();
  if (selected < 0) return std::string();
  CString title;
  m_list.GetText(selected, title);
  // Only a name of the listing makes a path.
  const std::string name = std::string(title) + kExtension;
  return IsScratchPadFileName(name) ? InRootFolder(std::string(title)) : std::string();
}

void CLoadScratchPadDialog::SoftkeyReleased(int index) {
  switch (index) {
    case kSaveKey:
      if (!IsRequestPending())
        SendRequest(CRequestWithFilename::kSaveScratchPad, InRootFolder("Scratch_" + GetUtcTimestampString()));
      break;
    case kLoadKey: {
      if (IsRequestPending()) break;
      // Read before the question. The list may be refreshed while the box is open, and the file
      // loaded stays the one selected when the key was pressed.
      const std::string path = GetSelectedPath();
      // Loading turns the instrument's orientation to the backsight: only on the operator's OK.
      if (ShowMessageBoxStrings("", "Make sure Tamso is pointing at backsight before continuing.",
                                "Press Enter to continue.") != IDOK)
        break;
      // The box handles messages while it is open, so the state is tested again before a request
      // is sent.
      if (!IsRequestPending()) SendRequest(CRequestWithFilename::kLoadScratchPad, path);
      break;
    }
    case kTemplateKey:
      SetStatus(WriteScratchPadTemplate(InRootFolder(kTemplateTitle)));
      Refresh();
      break;
    case kDeleteKey: {
      const std::string path = GetSelectedPath();
      // A deletion that fails leaves the status line as it was, but the list is still read again.
      if (!path.empty() && ::DeleteFile(path.c_str())) SetStatus("Scratchpad file deleted.");
      Refresh();
      break;
    }
    default: break;
  }
}

void CLoadScratchPadDialog::SendRequest(LONG type, const std::string& path) {
  auto request = std::make_shared<const CRequestWithFilename>(type, path);
  // Stored before publishing, because an answer that found no pending request would be ignored.
  m_pPendingRequest = request;
  if (m_pWaitMessage)
    m_pWaitMessage->Show(
        ReadByte(ESection::eQYJ, regid::QYJ::QYJType) == 2 ? "Communicating with ZWJ" : "Communicating with QYJ",
        std::string(), kWaitBackground);
  PublishSharedRequest(request);
}

void CLoadScratchPadDialog::ReleaseRequest() { m_pPendingRequest.reset(); }

void CLoadScratchPadDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Answers carry the id of their request; those meant for other requests are dropped here.
  if (!response || !m_pPendingRequest || response->m_dwRequestId != m_pPendingRequest->GetId()) return;
  ReleaseRequest();
  // Passes a minimum time of 1000 ms, so a quick answer does not make the message just flash up.
  if (m_pWaitMessage) m_pWaitMessage->Hide(kWaitMessageMinimumMs);
  if (const char* text = GetScratchPadResultText(response->m_lStatus)) SetStatus(text);
  Refresh();
}

void CLoadScratchPadDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  // A pending request is left alone; only the list and the captions change.
  if (event && event->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable) Refresh();
}

void CLoadScratchPadDialog::SetStatus(const std::string& text) {
  // Before the window exists the text is dropped, not stored for later.
  if (m_hWnd) SetDlgItemText(kStatusText, text.c_str());
}

bool CLoadScratchPadDialog::IsWaitMessageShown() const { return m_pWaitMessage && m_pWaitMessage->IsShown(); }

std::string CLoadScratchPadDialog::GetWaitText() const {
  std::string text, secondary;
  if (IsWaitMessageShown()) m_pWaitMessage->GetTexts(&text, &secondary);
  return text;
}

}  // namespace developer

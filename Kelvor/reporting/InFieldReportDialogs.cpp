/*
 * Connects the report session to the screen, the bus and a timer. The settings dialog owns the
 * session and hands it callbacks into itself; the soft key starts a run, the ProcessMessage
 * overloads pass on the answers, and a window timer feeds it the time. A finished report comes
 * back through ShowReport, which opens the report dialog modally, and that dialog's print key
 * calls the session's Print. The callbacks hold plain pointers to the settings dialog, so the
 * session must not outlive it.
 */
#include "Kelvor/reporting/InFieldReportDialogs.h"

#include <utility>

#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/coverage/CoverageProcessor.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "settings/dialog/ChoiceEntries.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace reporting {

namespace {

namespace C = regid::Coverage;
using CRegistryArea = CAreaEditEntry<CRegistry, CRegEntryID>;
using CRegistryPercent = CPercentEditEntry<CRegistry, CRegEntryID>;

std::string Text(UINT id, const char* fallback) {
  const std::string text = LoadResourceStringOrEmpty(id);
  return text.empty() ? fallback : text;
}

std::unique_ptr<UI::CEntry> ByteEdit(int control, const CRegEntryID& id) {
  return std::make_unique<UI::CIntegerEnumEditEntry>(control, GetSectionKey(ESection::eCoverage), id, nullptr);
}

}  // namespace

// ---- The report list ----------------------------------------------------------------------------

CColourAnnotatedList::CColourAnnotatedList(int treeId, std::vector<SReportTextLine> lines)
    : UI::CTickCrossList(m_listTree), m_nTreeId(treeId), m_lines(std::move(lines)) {}

CColourAnnotatedList::~CColourAnnotatedList() = default;

// Binds the tree member to the dialog's control; until this has run, m_listTree has no window and
// Initialise can insert nothing.
void CColourAnnotatedList::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nTreeId, m_listTree); }

void CColourAnnotatedList::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  bool icons = false;
  // The width has to be known before the image list is created, because it sets where the bitmap
  // is cut. One line with an icon is enough to give every line the wide images.
  for (const SReportTextLine& line : m_lines) icons = icons || line.m_nIcon != 0;
  m_nImageWidth = icons ? 16 : 1;
  // The tree only refers to the image list and does not own it, so m_images is a member that lives
  // as long as the tree. If the bitmap cannot be loaded, the lines are still inserted.
  if (m_images.Create(kImages, m_nImageWidth, 0, kMask) && m_listTree.m_hWnd)
    m_listTree.SetImageList(&m_images, TVSIL_NORMAL);
  if (!m_listTree.m_hWnd) return;
  for (size_t i = 0; i < m_lines.size(); ++i)
    InsertItem(m_lines[i].m_strText.c_str(), i, ImageOf(m_lines[i].m_nIcon), false);
  if (HTREEITEM first = m_listTree.GetRootItem()) m_listTree.SelectItem(first);
}

// ---- The report dialog --------------------------------------------------------------------------

std::vector<SReportTextLine> CInFieldReportDialog::PrepareLines(const std::vector<SReportTextLine>& lines) {
  std::vector<SReportTextLine> prepared;
  prepared.reserve(lines.size());
  for (const SReportTextLine& line : lines) {
    SReportTextLine copy;
    copy.m_nIcon = line.m_nIcon;
    for (char c : line.m_strText) {
      // With 2 characters so far a tab adds 8 - 2 % 8 = 6 blanks; with 8 so far it adds 8, so a
      // tab always leaves at least one blank.
      if (c == '\t')
        copy.m_strText.append(8 - copy.m_strText.size() % 8, ' ');
      else
        copy.m_strText.push_back(c);
    }
    // A line of blanks only gives npos and is erased from 0. It thereby becomes empty and can be
    // dropped if it stands at the end; empty lines between others stay, keeping the report's
    // spacing.
    const size_t last = copy.m_strText.find_last_not_of(' ');
    copy.m_strText.erase(last == std::string::npos ? 0 : last + 1);
    prepared.push_back(std::move(copy));
  }
  while (!prepared.empty() && prepared.back().m_strText.empty()) prepared.pop_back();
  return prepared;
}

CInFieldReportDialog::CInFieldReportDialog(const std::vector<SReportTextLine>& lines, std::function<bool()> print)
    : UI::CStandaloneDialog(kDialogId), m_lines(PrepareLines(lines)), m_print(std::move(print)) {
  // The list takes the prepared m_lines, not the constructor's argument. AddEntry takes over
  // ownership, so m_pList is kept only as a plain pointer for GetList.
  auto list = std::make_unique<CColourAnnotatedList>(kList, m_lines);
  m_pList = list.get();
  AddEntry(std::move(list));
  AddSoftkey(UI::MakeFunctorSoftkey(
      Text(kPrintReportText, "Print\nReport"), [this] { OnPrintReport(); }, 0));
}

CInFieldReportDialog::~CInFieldReportDialog() = default;

// The flag matters when m_print lets window messages through, since a second press would then
// start a print inside the first. The result is not used here: the session shows its own message
// when the printer cannot be opened.
void CInFieldReportDialog::OnPrintReport() {
  if (m_bPrinting || !m_print) return;
  m_bPrinting = true;
  m_print();
  m_bPrinting = false;
}

// ---- The settings dialog ------------------------------------------------------------------------

CInFieldReportSettingsDialog::CInFieldReportSettingsDialog(SInFieldReportServices services, int softkeyCommand,
                                                           int distanceUnits)
    : CSubscribingDialog(kDialogId) {
  // The defaults up to m_message fill only what the caller left empty, so a caller can substitute
  // its own. All of them must be set before services is moved into the session below.
  SInFieldReportServices& s = services;
  if (!s.m_gridBusy) s.m_gridBusy = [] { return ReadCoverageState().m_bLoading; };
  if (!s.m_requestReport) s.m_requestReport = [] { PublishConfigurationChange(86, 0); };
  if (!s.m_requestPositions)
    s.m_requestPositions = [](const CProcessPositionRequest& request) {
      (new CMessage<CProcessPositionRequest>(std::make_shared<const CProcessPositionRequest>(request)))->Publish();
    };
  if (!s.m_cancelStatistics) s.m_cancelStatistics = [] { CancelCompactionReport(); };
  if (!s.m_message)
    s.m_message = [](const std::string& title, const std::string& text, const std::string& whatToDo) {
      ShowMessageBoxStrings(title, text, whatToDo);
    };
  // From here on the callbacks replace whatever the caller passed, as they work on this dialog's
  // entries and windows. Every entry is asked first and ApplyAll runs only when none refuses, so
  // one bad value keeps the whole set from being applied.
  s.m_applySettings = [this] {
    if (!CanAllProceed()) return false;
    ApplyAll();
    NotifyChanges();
    return true;
  };
  s.m_showWait = [this](const std::string& text, const std::string& secondary) { ShowWait(text, secondary); };
  s.m_hideWait = [this] { HideWait(); };
  s.m_showReport = [this](const std::vector<SReportTextLine>& lines) { ShowReport(lines); };
  m_pSession = std::make_unique<CInFieldReportSession>(std::move(services));

  // A negative distanceUnits, the default, means the current display unit. Both area entries get
  // the same one.
  const int units = distanceUnits >= 0 ? distanceUnits : GetDistanceUnits();
  CRegistry& registry = *GetRegistry();
  AddEntry(std::make_unique<UI::CSetControlText>(kLowKZQHead, LoadBrandedString(kLowKZQText)));
  AddEntry(ByteEdit(kLayer, C::InFieldReportLayerNumber));
  AddEntry(ByteEdit(kWeakAreas, C::InFieldReportNumberOfAreas));
  AddEntry(std::make_unique<CRegistryArea>(kWeakAreaSize, kWeakUnits, registry, C::InFieldReportAreaSize,
                                           kAreaRangeText, units));
  AddEntry(std::make_unique<CRegistryPercent>(kOverLift, kOverLiftUnits, registry, C::InFieldReportOverLiftPercent,
                                              kPercentRangeText));
  AddEntry(ByteEdit(kUnderPassedAreas, C::InFieldReportNumberOfAreasPassCount));
  AddEntry(std::make_unique<CRegistryArea>(kUnderPassedSize, kUnderPassedUnits, registry,
                                           C::InFieldReportAreaSizePassCount, kAreaRangeText, units));
  AddEntry(ByteEdit(kPassCount, C::InFieldReportPassCount));
  AddSoftkey(UI::MakeFunctorSoftkey(
      Text(kTestPrinterText, "Test\nPrinter"), [this] { OnTestPrinter(); }, softkeyCommand));
  AddSoftkey(UI::MakeFunctorSoftkey(
      Text(kGenerateText, "Generate\nReport"), [this] { OnGenerateReport(); }, softkeyCommand));
  // The restricted keys keep working; their captions are red, as every soft key of an operator
  // option the restriction leaves unselected.
  if (softkeyCommand == kRestrictedCommand)
    for (unsigned position = 0; position < GetSoftkeyCount(); ++position)
      if (const auto& button = GetSoftkey(position)->GetButton())
        button->SetCaption(GetSoftkey(position)->GetCaption(), kRestrictedCaptionColour);
}

// The wait window's class is only declared in the header, so the destructor has to be defined
// here, where the type is complete.
CInFieldReportSettingsDialog::~CInFieldReportSettingsDialog() {
  m_pTick.reset();
  m_pWait.reset();
}

void CInFieldReportSettingsDialog::OnGenerateReport() {
  // A refused call returns before the timer is touched, so pressing the key again during a run
  // leaves the running timer in place.
  if (!m_pSession->Generate(GetCurrentTickCount())) return;
  // The session ends a run whose answer is overdue; it is told the time every second.
  if (m_hWnd) m_pTick = StartWindowTimer(m_hWnd, kTickMs, true);
}

// Bypasses Generate: no settings are applied, no statistics are asked for, and it works without a
// report.
void CInFieldReportSettingsDialog::OnTestPrinter() { m_pSession->ProduceReport(true); }

// Closes the dialog only when no run is open. After a cancel in the statistics leg the run stays
// open until its answer or the timeout, so further presses are swallowed until then.
void CInFieldReportSettingsDialog::OnOK() {
  if (m_pSession->Cancel()) return;
  CSubscribingDialog::OnOK();
}

void CInFieldReportSettingsDialog::OnCancel() {
  if (m_pSession->Cancel()) return;
  CSubscribingDialog::OnCancel();
}

// A null payload is passed on deliberately: OnReport treats it like an incomplete report and ends
// the run.
void CInFieldReportSettingsDialog::ProcessMessage(std::shared_ptr<const CInFieldCompactionReportResponse> payload) {
  m_pSession->OnReport(payload);
}

// Unlike the statistics, a null answer is skipped here, and the run goes on until a real answer, a
// cancel or the timeout.
void CInFieldReportSettingsDialog::ProcessMessage(std::shared_ptr<const CProcessPositionResponse> payload) {
  if (payload) m_pSession->OnPositions(*payload);
}

void CInFieldReportSettingsDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (payload && payload->m_nKind == CRemovableStorageDeviceEvent::kCardDoorOpened) m_pSession->Cancel();
}

LRESULT CInFieldReportSettingsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTick, wParam)) {
    m_pSession->OnTick(GetCurrentTickCount());
    // Nothing else stops the timer when a run ends by an answer or a cancel; the next tick, up to
    // about a second later, finds no open run and drops it.
    if (!m_pSession->IsGenerating()) m_pTick.reset();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

// The timer is tied to m_hWnd, so it is stopped before the base class goes on with the
// destruction.
void CInFieldReportSettingsDialog::OnBeforeDestroy() {
  m_pTick.reset();
  CSubscribingDialog::OnBeforeDestroy();
}

void CInFieldReportSettingsDialog::ShowWait(const std::string& text, const std::string& secondary) {
  // Created on first use and then kept, so the generating and the printing message share one
  // window.
  if (!m_pWait) m_pWait = std::make_unique<CActionMessageWindow>(this);
  m_pWait->Show(text, secondary);
}

void CInFieldReportSettingsDialog::HideWait() {
  if (m_pWait) m_pWait->Hide(1000);
}

void CInFieldReportSettingsDialog::ShowReport(const std::vector<SReportTextLine>& lines) {
  // The print callback reaches the session through this; that holds because the report dialog is a
  // local object and ends before this call returns.
  CInFieldReportDialog dialog(lines, [this] { return m_pSession->Print(); });
  if (m_runReport)
    m_runReport(dialog);
  else
    dialog.DoModal();
}

// Only the template loader is set here: the constructor supplies the other callbacks, and m_facts
// keeps its default contents.
INT_PTR RunInFieldReportSettingsDialog(std::function<std::string(const std::string& name)> loadTemplate,
                                       int softkeyCommand) {
  SInFieldReportServices services;
  services.m_loadTemplate = std::move(loadTemplate);
  CInFieldReportSettingsDialog dialog(std::move(services), softkeyCommand);
  return dialog.DoModal();
}

}  // namespace reporting

/*
 * Shows the state of one or two satellite receivers on a sheet of antenna pages and a data link
 * page. The facts about the machine are read once before the sheet is built and decide its pages,
 * titles and keys. Diagnostic records drive the updates: each rewrites the texts held by the pages
 * and then refreshes the page in view. Precision figures come in a separate message that is only
 * stored, to be merged in when the next diagnostic record arrives. A timer replaces the antenna
 * readings with a no-data text once diagnostic records stay away too long.
 */
#include "Kelvor/dialogs/diagnostics/OperatorGPSDiagnosticsDialog.h"

#include <cstdio>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/diagnostics/ReceiverDiagnosticsDialog.h"
#include "Kelvor/dialogs/skyplot/SkyPlotDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace diagnostics {
namespace {

// Entry i is the control that shows m_texts[i], so this order must match the page's text indices.
const std::vector<int> kAntennaControls{247, 250, 254, 255, 249, 265, 266, 969, 248, 970, 259, 116, 257, 971, 256, 686};
// The first five controls belong to the first receiver's link and the last five to the second's,
// in the same order of values.
const std::vector<int> kDataLinkControls{267, 268, 269, 273, 274, 270, 271, 272, 278, 277};
// Rows 3 and 4 of the antenna page: label and count of each.
const int kRows34[] = {116, 257, 971, 256};
// Group 1's long-term columns: the headings, the values and their "%" labels.
const int kLongTermColumns[] = {20545, 103, 104, 268, 269, 107, 108};
// Includes the last five controls of kDataLinkControls, so hiding the group hides its values along
// with its labels.
const int kSecondGroupControls[] = {284, 288, 289, 290, 285, 286, 287, 270, 271, 272, 291, 292, 293, 278, 294, 277};

constexpr UINT kDataLinkKey = 1529, kReceiverTitle = 2989, kAntennaTitle = 1580, kAntennaKey = 1576,
               kReceiverTestsKey = 1532, kSkyPlotKey = 34, kGNSS = 5507, kGPS = 5508, kUnknownMode = 1494,
               kNoData = 2047, kGPSError = 2577, kBaseReceived = 1530, kBaseNotReceived = 1531, kDataLinkTitle = 1581,
               kLeftDataLink = 1504, kCentreDataLink = 2178, kRightDataLink = 1539, kNotAvailable = 20005;
constexpr int kReceiverTestsOption = 56, kSkyPlotOption = 180;

// Titles and key labels by place (1 left, 2 right, 3 centre): receiver naming, then antenna naming.
struct SPlaceTexts {
  UINT m_nReceiverTitle, m_nReceiverKey, m_nAntennaTitle, m_nAntennaKey;
};
// Looked up with place - 1, so a place of 0 must be ruled out first.
constexpr SPlaceTexts kPlaceTexts[] = {{2996, 2961, 1509, 1220}, {1669, 2991, 1510, 1221}, {2164, 2165, 2208, 2202}};

// GPS mode texts by code 0 to 9.
constexpr UINT kModeTexts[] = {1257, 2047, 1495, 1496, 1497, 1498, 1499, 3426, 1161, 5300};

// The RTK accuracy levels 0 to 4.
constexpr UINT kAccuracyTexts[] = {5506, 5502, 5503, 5504, 5505};

struct SCodeText {
  int m_nCode;
  UINT m_nText;
};
constexpr SCodeText kPositionStatusTexts[] = {
    {0, 1511},   {1, 1512},   {2, 1513},   {64, 1514},  {65, 1515},  {66, 1516},  {67, 1517},
    {68, 1518},  {69, 1519},  {70, 1520},  {128, 1523}, {129, 2782}, {130, 2775}, {131, 2776},
    {132, 2777}, {133, 2778}, {134, 2779}, {135, 1533}, {136, 2780}, {137, 2781}, {138, 1352}};
constexpr UINT kUndefinedPositionStatus = 1521;
constexpr SCodeText kSearchStatusTexts[] = {{0, 1522}, {3, 1524}, {4, 1525}, {5, 1526},
                                            {6, 1527}, {7, 1534}, {8, 1535}, {9, 1536}};
constexpr UINT kUndefinedSearchStatus = 1528;
// The receiver reports no reference data: its correction link says nothing worth showing.
constexpr int kNoReferenceData = 65;

// A code without an entry keeps its number in front of the undefined text, so it can still be read
// off the screen: search status 1 is shown as "1 - " and that text.
template <size_t N>
std::string CodeText(const SCodeText (&table)[N], UINT undefined, int code) {
  for (const SCodeText& entry : table)
    if (entry.m_nCode == code) return LoadResourceString(entry.m_nText);
  return std::to_string(code) + " - " + LoadResourceString(undefined);
}

// In these modes the satellite counts and precision figures stay empty, even if the records carry
// some.
bool ShowsNoFigures(int mode) { return mode == 0 || mode == 1 || mode == 9; }

void ShowControl(CWnd* page, int control, bool show) {
  if (CWnd* item = page->GetDlgItem(control)) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// A group box drawn again paints its whole area, over the captions and figures inside it. Its
// title is written only when it changes, and then the page is drawn again whole, the controls
// above the box.
void SetGroupTitle(HWND page, int group, const std::string& title) {
  // The comparison is with the text the control holds now, so a title that has not changed costs
  // no redraw on the frequent refreshes.
  char shown[256] = {};
  ::GetDlgItemText(page, group, shown, sizeof shown);
  if (title == shown) return;
  ::SetDlgItemText(page, group, title.c_str());
  ::RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace

SGPSDiagnosticsFacts ReadGPSDiagnosticsFacts() {
  SGPSDiagnosticsFacts facts;
  // Control box type 2 speaks of antennas and never of a single receiver.
  const bool box2 = GetControlBoxType() == 2;
  // With control box type 2 this stays false even for a single-receiver sensor type, so the sheet
  // then has two antenna pages.
  facts.m_bOneReceiver = !box2 && GetMastSensorType() == eSingleGNSS;
  facts.m_bReceiverNaming = !box2 && IsGNSSMastSensorType(GetMastSensorType());
  facts.m_anPlaces[0] = GetMastSideSensorKind(0);
  facts.m_anPlaces[1] = GetMastSideSensorKind(1);
  facts.m_abGlonass[0] = IsGNSSMasterFlag2();
  facts.m_abGlonass[1] = IsGNSSSlaveFlag2();
  // The options pointer may be null, which counts as not being in manager mode.
  const COperatorOptions* options = GetProgramOperatorOptions();
  facts.m_bAllOptions = options && options->IsManagerMode();
  facts.m_bReceiverTests = design::IsDesignOptionEnabled(kReceiverTestsOption);
  facts.m_receiverTestsColour = design::GetDesignOptionColour(kReceiverTestsOption);
  // The sky plot needs both its option and a suitable kind of master receiver.
  facts.m_bSkyPlot = design::IsDesignOptionEnabled(kSkyPlotOption) && IsGNSSMasterKind1Or2();
  facts.m_skyPlotColour = design::GetDesignOptionColour(kSkyPlotOption);
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &facts.m_distance);
  return facts;
}

// --- Pages ---------------------------------------------------------------------------------------

CGPSDiagnosticsPage::CGPSDiagnosticsPage(UINT dialogId, std::vector<int> controls)
    : CPage(dialogId), m_controls(std::move(controls)) {
  // One text per control from the start, since Refresh uses the same index for both lists.
  m_texts.resize(m_controls.size());
}

void CGPSDiagnosticsPage::OnAfterInit() {
  CPage::OnAfterInit();
  // Texts set while the page had no window are written now.
  Refresh();
}

// Without a window this does nothing; the texts wait in m_texts until the page is created.
void CGPSDiagnosticsPage::Refresh() {
  if (!m_hWnd) return;
  for (size_t i = 0; i < m_controls.size(); ++i) ::SetDlgItemText(m_hWnd, m_controls[i], m_texts[i].c_str());
}

CGPSDiagnosticsAntennaPage::CGPSDiagnosticsAntennaPage() : CGPSDiagnosticsPage(kDialogId, kAntennaControls) {
  // Shown until the first diagnostic record replaces it.
  m_texts[eMode] = LoadResourceString(kNoData);
}

void CGPSDiagnosticsAntennaPage::Refresh() {
  CGPSDiagnosticsPage::Refresh();
  if (!m_hWnd) return;
  if (!m_strTitle.empty()) SetGroupTitle(m_hWnd, kGroup, m_strTitle);
  // The rows are switched only when the wanted state differs from the shown one, and the shown
  // state is recorded only here, where a window exists. A change wanted earlier is therefore
  // carried out at the first refresh with a window.
  if (m_bRows34Shown != m_bRows34Wanted) {
    for (int control : kRows34) ShowControl(this, control, m_bRows34Wanted);
    m_bRows34Shown = m_bRows34Wanted;
  }
}

// Records refresh only the page in view, so a page coming to the front has to catch up with the
// texts stored meanwhile.
bool CGPSDiagnosticsAntennaPage::OnSetActive() {
  const bool active = CPage::OnSetActive();
  Refresh();
  return active;
}

CGPSDiagnosticsDataLinkPage::CGPSDiagnosticsDataLinkPage(const SGPSDiagnosticsFacts& facts)
    : CGPSDiagnosticsPage(kDialogId, kDataLinkControls), m_facts(facts) {}

void CGPSDiagnosticsDataLinkPage::OnAfterInit() {
  CGPSDiagnosticsPage::OnAfterInit();
  // The second group only where a second receiver is there to name, or the options are all on.
  const bool second = !m_facts.m_bOneReceiver && (m_facts.m_bReceiverNaming || m_facts.m_bAllOptions);
  if (!second)
    for (int control : kSecondGroupControls) ShowControl(this, control, false);
}

void CGPSDiagnosticsDataLinkPage::Refresh() {
  CGPSDiagnosticsPage::Refresh();
  if (!m_hWnd) return;
  // Applied on each refresh because the first receiver's link record can change the flag while the
  // sheet is open.
  for (int control : kLongTermColumns) ShowControl(this, control, m_bLongTermShown);
  if (!m_strTitle.empty()) SetGroupTitle(m_hWnd, kFirstGroup, m_strTitle);
  if (!m_strSecondTitle.empty()) SetGroupTitle(m_hWnd, kSecondGroup, m_strSecondTitle);
}

// --- Sheet ---------------------------------------------------------------------------------------

COperatorGPSDiagnosticsDialog::COperatorGPSDiagnosticsDialog(UINT captionId, const SGPSDiagnosticsFacts& facts,
                                                             CWnd* parent)
    : CWindowsMessageHandlerAdapter(captionId, parent), m_facts(facts), m_dataLink(m_facts) {
  m_runReceiverTests = [] { RunReceiverDiagnostics(); };
  m_runSkyPlot = [] { RunSkyPlotDialog(); };
  // Naming selects between the receiver and antenna wording of titles and keys throughout this
  // constructor.
  const bool naming = m_facts.m_bReceiverNaming;
  UINT firstKey = 0, secondKey = 0;
  if (m_facts.m_bOneReceiver) {
    m_first.m_nTitleId = naming ? kReceiverTitle : kAntennaTitle;
    firstKey = naming ? kReceiverTitle : kAntennaKey;
  } else {
    CGPSDiagnosticsAntennaPage* pages[2] = {&m_first, &m_second};
    UINT* keys[2] = {&firstKey, &secondKey};
    for (int side = 0; side < 2; ++side) {
      const int place = m_facts.m_anPlaces[side];
      // An unknown place leaves the title id and the key text at 0. The page is still added, but
      // its group title is not rewritten here or by later records.
      if (place < 1 || place > 3) continue;
      // For example, place 3 with antenna naming takes title 2208 and key text 2202.
      const SPlaceTexts& texts = kPlaceTexts[place - 1];
      pages[side]->m_nTitleId = naming ? texts.m_nReceiverTitle : texts.m_nAntennaTitle;
      *keys[side] = naming ? texts.m_nReceiverKey : texts.m_nAntennaKey;
    }
  }
  for (CGPSDiagnosticsAntennaPage* page : {&m_first, &m_second})
    if (page->m_nTitleId) page->m_strTitle = LoadResourceString(page->m_nTitleId);
  // The order of adding fixes the page numbers that SoftkeyReleased uses: antenna and data link
  // are 0 and 1 with one receiver; with two, the data link moves to 2.
  AddPage(&m_first, firstKey);
  if (!m_facts.m_bOneReceiver) AddPage(&m_second, secondKey);
  AddPage(&m_dataLink, kDataLinkKey);

  // The error label names the display unit.
  const std::string errorLabel = LoadResourceString(kGPSError) + " (" + m_facts.m_distance.m_strLabel + "):";
  // Set once, as the unit does not change while the sheet is open; the later updates of the page
  // leave this entry alone.
  m_first.m_texts[CGPSDiagnosticsAntennaPage::eErrorLabel] = errorLabel;
  m_second.m_texts[CGPSDiagnosticsAntennaPage::eErrorLabel] = errorLabel;

  // With two receivers and antenna naming neither title is set, and Refresh then leaves the group
  // boxes' own texts in place.
  if (m_facts.m_bOneReceiver) {
    m_dataLink.m_strTitle = LoadResourceString(kDataLinkTitle);
  } else if (naming) {
    m_dataLink.m_strTitle = LoadResourceString(m_facts.m_anPlaces[0] == 3 ? kCentreDataLink : kLeftDataLink);
    m_dataLink.m_strSecondTitle = LoadResourceString(m_facts.m_anPlaces[1] == 3 ? kCentreDataLink : kRightDataLink);
  }
}

COperatorGPSDiagnosticsDialog::~COperatorGPSDiagnosticsDialog() {
  // The timer and the subscriptions both refer to this object, so they end before its members go.
  // Both steps do no harm if OnSheetDestroyed has already run.
  m_pTimer.reset();
  Unsubscribe();
}

void COperatorGPSDiagnosticsDialog::Subscribe() {
  // The flag keeps each message subscribed once, however often the sheet starts and stops
  // listening.
  if (m_bSubscribed) return;
  SubscribeToMessage<CGPSDiagnosticInfo>(this);
  SubscribeToMessage<CGPSInfo>(this);
  m_bSubscribed = true;
}

void COperatorGPSDiagnosticsDialog::Unsubscribe() {
  // Called from the destructor, from OnSheetDestroyed and around the sky plot, so a repeated call
  // must do nothing.
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CGPSDiagnosticInfo>(this);
  UnsubscribeFromMessage<CGPSInfo>(this);
}

void COperatorGPSDiagnosticsDialog::OnSheetInitialised() {
  CWindowsMessageHandlerAdapter::OnSheetInitialised();
  CSoftkeyButtonArray& keys = GetSoftkeyButtons();
  if (m_facts.m_bReceiverTests)
    if (auto key = keys.GetButton(4))
      key->SetCaption(LoadResourceString(kReceiverTestsKey), m_facts.m_receiverTestsColour);
  if (m_facts.m_bSkyPlot)
    if (auto key = keys.GetButton(5)) key->SetCaption(LoadResourceString(kSkyPlotKey), m_facts.m_skyPlotColour);
  // Opening counts as the latest record, so the first one has the full kNoDataMs to arrive before
  // the timer reports no data. This must be set before the timer starts.
  m_dwLastInfoTick = GetCurrentTickCount();
  m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
  Subscribe();
}

void COperatorGPSDiagnosticsDialog::OnSheetDestroyed() {
  // Timer and messages stop before the base class finishes the sheet's end.
  m_pTimer.reset();
  Unsubscribe();
  CWindowsMessageHandlerAdapter::OnSheetDestroyed();
}

void COperatorGPSDiagnosticsDialog::SoftkeyReleased(int index) {
  const bool two = !m_facts.m_bOneReceiver;
  switch (index) {
    case 0: SetActivePage(0); break;
    // Page 1 is the second antenna, or the data link if there is one receiver.
    case 1: SetActivePage(1); break;
    case 2:
      // With one receiver there is no page 2.
      if (two) SetActivePage(2);
      break;
    case 4:
      // The key reacts only when its option is on, the same condition that gave it a caption.
      if (m_facts.m_bReceiverTests && m_runReceiverTests) m_runReceiverTests();
      break;
    case 5:
      // The sky plot takes the receivers' reports while it is open.
      Unsubscribe();
      if (m_runSkyPlot) m_runSkyPlot();
      // Listening resumes as soon as the sky plot returns.
      Subscribe();
      break;
    default: break;
  }
}

LRESULT COperatorGPSDiagnosticsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage) {
    // Only diagnostic records renew m_dwLastInfoTick; CGPSInfo messages alone do not hold off the
    // no-data texts.
    if (MatchesWindowTimer(m_pTimer, wParam) && GetCurrentTickCount() - m_dwLastInfoTick > kNoDataMs) {
      ShowNoData();
      RefreshShownPage();
    }
    // Timer messages end here, whether or not they matched, and are not passed to the base class.
    return 0;
  }
  return CWindowsMessageHandlerAdapter::WindowProc(message, wParam, lParam);
}

std::string COperatorGPSDiagnosticsDialog::ModeText(int mode) {
  if (mode < 0 || mode >= static_cast<int>(std::size(kModeTexts))) return LoadResourceString(kUnknownMode);
  // A code within the table can still lack a text in the resources; it then reads as unknown, like
  // a code outside 0 to 9.
  const std::string text = LoadResourceStringOrEmpty(kModeTexts[mode]);
  return text.empty() ? LoadResourceString(kUnknownMode) : text;
}

// Scales the full byte range to percent with one decimal: 255 gives "100.0" and 128 gives "50.2".
std::string COperatorGPSDiagnosticsDialog::IntegrityText(BYTE integrity) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1lf", integrity * 100.0 / 255.0);
  return text;
}

// Splits the tenths with whole-number arithmetic: 37 gives "3.7", and the largest byte, 255, gives
// "25.5".
std::string COperatorGPSDiagnosticsDialog::LatencyText(BYTE tenths) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%01u", tenths / 10u, tenths % 10u);
  return text;
}

std::string COperatorGPSDiagnosticsDialog::ErrorText(WORD millimetres) const {
  // 4095 marks a missing precision and must be caught before the conversion, which would show it
  // as 4.095 m.
  if (millimetres == 4095) return LoadResourceString(kNotAvailable);
  char text[32];
  // Millimetres become metres first, then the display unit: 1234 with a factor of 1 and three
  // decimals gives "1.234".
  std::snprintf(text, sizeof text, "%.*f", m_facts.m_distance.m_nDecimals,
                millimetres / 1000.0 * m_facts.m_distance.m_dFactor);
  return text;
}

std::string COperatorGPSDiagnosticsDialog::AccuracyLevelText(int level) {
  // An unknown level gives an empty text, not an error text; UpdateAntennaPage relies on this to
  // leave the level out of the heading.
  if (level < 0 || level >= static_cast<int>(std::size(kAccuracyTexts))) return std::string();
  return LoadResourceString(kAccuracyTexts[level]);
}

std::string COperatorGPSDiagnosticsDialog::PositionStatusText(int code) {
  return CodeText(kPositionStatusTexts, kUndefinedPositionStatus, code);
}

std::string COperatorGPSDiagnosticsDialog::SearchStatusText(int code) {
  return CodeText(kSearchStatusTexts, kUndefinedSearchStatus, code);
}

// Kind 0 and kinds past the end of the table give an empty label; 3 gives "L2C:".
std::string COperatorGPSDiagnosticsDialog::SignalKindText(int kind) {
  static const char* const kinds[] = {"", "L1:", "L2:", "L2C:", "L5:", "G1:", "G2:"};
  return kind > 0 && kind < static_cast<int>(std::size(kinds)) ? kinds[kind] : "";
}

// A count of 15 stands for more than 14, so it is not shown as an exact number.
std::string COperatorGPSDiagnosticsDialog::CountText(BYTE count) { return count == 15 ? ">14" : std::to_string(count); }

void COperatorGPSDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CGPSInfo> info) {
  if (!info) return;
  // The message is kept by shared pointer and nothing is redrawn; UpdateFigures reads it at the
  // next diagnostic record and checks its age against the tick stored here.
  m_pLatestFigures = info;
  m_dwFiguresTick = GetCurrentTickCount();
}

void COperatorGPSDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CGPSDiagnosticInfo> info) {
  if (!info) return;
  m_dwLastInfoTick = GetCurrentTickCount();
  // The modes are stored first because UpdateFigures, further down, reads them from m_anModes.
  m_anModes[0] = info->m_nFirstPositionType;
  m_anModes[1] = info->m_nSecondPositionType;
  // The raw pointers may be null, which the update methods handle; otherwise they stay valid
  // because info holds the record during this call.
  UpdateAntennaPage(m_first, info->m_pFirstDiagnostics.get(), m_anModes[0], 0);
  if (!m_facts.m_bOneReceiver) UpdateAntennaPage(m_second, info->m_pSecondDiagnostics.get(), m_anModes[1], 1);
  UpdateDataLink(true, info->m_pFirstDataLink.get(), info->m_pFirstDiagnostics.get());
  if (!m_facts.m_bOneReceiver) UpdateDataLink(false, info->m_pSecondDataLink.get(), info->m_pSecondDiagnostics.get());
  // Runs after the antenna pages and before the single refresh, so counts and precision figures
  // appear together.
  UpdateFigures();
  RefreshShownPage();
}

void COperatorGPSDiagnosticsDialog::UpdateAntennaPage(CGPSDiagnosticsAntennaPage& page,
                                                      const CGPSPositionDiagnosticsData* record, int mode,
                                                      int receiver) {
  using T = CGPSDiagnosticsAntennaPage;
  const bool glonass = m_facts.m_abGlonass[receiver];
  const std::string level = record ? AccuracyLevelText(record->m_bRTKAccuracyLevel) : std::string();
  // Without an accuracy level (no record yet, or a code the receiver leaves out) the heading names
  // the receiver's kind alone rather than a dash with nothing before it.
  const std::string kind = LoadResourceString(glonass ? kGNSS : kGPS);
  // With a level the heading ends in "[level - kind]", without one in "[kind]".
  const std::string suffix = "[" + (level.empty() ? kind : level + " - " + kind) + "]";
  // The suffix is remembered only when the title has really been set. Until the page has a window
  // both wait, and the first record after that sets them.
  if (page.m_hWnd && suffix != m_astrSuffix[receiver] && page.m_nTitleId) {
    page.m_strTitle = LoadResourceString(page.m_nTitleId) + " " + suffix;
    m_astrSuffix[receiver] = suffix;
  }
  page.m_texts[T::eMode] = ModeText(mode);
  // Emptied before the checks below, so that a missing record or an invalid state cannot leave old
  // counts beside the new mode.
  for (int text : {T::eRow1, T::eRow2, T::eRow3, T::eRow4, T::ePositionStatus, T::eSearchStatus})
    page.m_texts[static_cast<size_t>(text)].clear();
  if (!record) return;
  // Only the wish is stored here; the page's Refresh shows or hides the rows.
  page.m_bRows34Wanted = glonass;
  // The counts only while the receiver has a usable, valid state (they were emptied above).
  if (!ShowsNoFigures(mode) && record->m_bValid) {
    static constexpr int kLabels[] = {T::eRow1Label, T::eRow2Label, T::eRow3Label, T::eRow4Label};
    static constexpr int kCounts[] = {T::eRow1, T::eRow2, T::eRow3, T::eRow4};
    // Signal names come from the record when it gives them, and for a receiver with the second
    // system in any case. Otherwise the first two rows get the fixed labels below.
    if (record->m_bSignalKindsGiven || glonass) {
      for (int row = 1; row <= (glonass ? 4 : 2); ++row)
        page.m_texts[static_cast<size_t>(kLabels[row - 1])] = SignalKindText(record->SignalKind(row));
    } else {
      page.m_texts[T::eRow1Label] = "L1:";
      page.m_texts[T::eRow2Label] = "L2:";
    }
    // Rows 3 and 4 hold a count only where the receiver names their signal.
    for (int row = 1; row <= 4; ++row) {
      // Rows 1 and 2 are filled for either kind of receiver.
      if (row > 2 && (!glonass || record->SignalKind(row) == 0)) continue;
      page.m_texts[static_cast<size_t>(kCounts[row - 1])] = CountText(record->SatellitesOnSignal(row));
    }
  }
  // The two status texts are written for any record, including one whose counts were held back
  // above.
  page.m_texts[T::ePositionStatus] = PositionStatusText(record->RTKPositionStatus());
  page.m_texts[T::eSearchStatus] = SearchStatusText(record->RTKSearchStatus());
}

void COperatorGPSDiagnosticsDialog::UpdateDataLink(bool first, const CGPSDataLinkDiagnosticsData* link,
                                                   const CGPSPositionDiagnosticsData* record) {
  using T = CGPSDiagnosticsDataLinkPage;
  // Each link owns five consecutive texts: three integrity values, the latency and the base
  // reception. The offsets below depend on that order.
  const int base = first ? T::eIntegrity100s1 : T::eIntegrity100s2;
  std::vector<std::string>& texts = m_dataLink.m_texts;
  // A position status of 65 empties the link's texts even if the link record itself is valid.
  if (!link || !link->m_bValid || !record || record->RTKPositionStatus() == kNoReferenceData) {
    for (int i = 0; i < 5; ++i) texts[static_cast<size_t>(base + i)].clear();
    // Leaves m_bLongTermShown alone, so the long-term columns keep the state of the last usable
    // link record.
    return;
  }
  // The link values: the latency in tenths, then the integrity over 100 s, 15 min and 3 h.
  if (first) m_dataLink.m_bLongTermShown = !link->m_bLinkFlag;
  // Shifted by one because the first link value is the latency, which is shown after the integrity
  // values.
  for (int i = 0; i < 3; ++i) texts[static_cast<size_t>(base + i)] = IntegrityText(link->m_abLinkValues[i + 1]);
  texts[static_cast<size_t>(base + 3)] = LatencyText(link->m_abLinkValues[0]);
  texts[static_cast<size_t>(base + 4)] = LoadResourceString(link->m_bRSIGood ? kBaseReceived : kBaseNotReceived);
}

void COperatorGPSDiagnosticsDialog::UpdateFigures() {
  using T = CGPSDiagnosticsAntennaPage;
  for (CGPSDiagnosticsAntennaPage* page : {&m_first, &m_second})
    for (int text : {T::ePDOP, T::eUsed, T::eVertical, T::eHorizontal})
      page->m_texts[static_cast<size_t>(text)].clear();
  // Figures older than kGPSInfoAgeMs are dropped, and since the texts were emptied above, the
  // fields go blank instead of showing old precision.
  const bool fresh = m_pLatestFigures && GetCurrentTickCount() - m_dwFiguresTick <= kGPSInfoAgeMs;
  if (!fresh) return;
  const CGPSInfo& info = *m_pLatestFigures;
  // Brings both receivers' fields into one shape, so the loop below can treat them alike.
  struct SFigures {
    int16_t m_nPDOP;
    BYTE m_bUsed;
    WORD m_wVertical, m_wHorizontal;
  };
  const SFigures figures[2] = {{info.m_nFirstDiagnosticsValue, info.m_bFirstDiagnosticsByte,
                                info.m_wFirstVerticalPrecision, info.m_wFirstHorizontalPrecision},
                               {info.m_nSecondDiagnosticsValue, info.m_bSecondDiagnosticsByte,
                                info.m_wSecondVerticalPrecision, info.m_wSecondHorizontalPrecision}};
  CGPSDiagnosticsAntennaPage* pages[2] = {&m_first, &m_second};
  for (int i = 0; i < 2; ++i) {
    // Leaves this receiver's texts empty but goes on to the other one.
    if (ShowsNoFigures(m_anModes[i])) continue;
    std::vector<std::string>& texts = pages[i]->m_texts;
    // The signed field is read as unsigned, so a stored -1 becomes 0xFFFF, the mark for no value.
    // Others are tenths: 23 gives "2.3".
    const WORD pdop = static_cast<WORD>(figures[i].m_nPDOP);
    if (pdop != 0xFFFF) {
      char text[16];
      std::snprintf(text, sizeof text, "%u.%01u", pdop / 10u, pdop % 10u);
      texts[T::ePDOP] = text;
    }
    // 255 means no count and leaves the text empty; 15 is the same upper limit as in CountText.
    if (figures[i].m_bUsed != 255)
      texts[T::eUsed] = figures[i].m_bUsed == 15 ? ">14" : std::to_string(figures[i].m_bUsed);
    texts[T::eVertical] = ErrorText(figures[i].m_wVertical);
    texts[T::eHorizontal] = ErrorText(figures[i].m_wHorizontal);
  }
}

// Changes the stored texts of both antenna pages only; the caller refreshes the one in view. The
// next diagnostic record fills the fields again.
void COperatorGPSDiagnosticsDialog::ShowNoData() {
  using T = CGPSDiagnosticsAntennaPage;
  for (CGPSDiagnosticsAntennaPage* page : {&m_first, &m_second}) {
    for (int text : {T::eRow1, T::eRow2, T::eRow3, T::eRow4, T::eUsed, T::ePDOP, T::ePositionStatus, T::eSearchStatus})
      page->m_texts[static_cast<size_t>(text)].clear();
    page->m_texts[T::eMode] = LoadResourceString(kNoData);
  }
}

void COperatorGPSDiagnosticsDialog::RefreshShownPage() {
  // The cast also covers having no active page, as a null pointer stays null. Antenna pages out of
  // view are brought up to date by OnSetActive.
  if (auto* page = dynamic_cast<CGPSDiagnosticsPage*>(GetActivePage())) page->Refresh();
}

void RunOperatorGPSDiagnostics(CWnd* parent) {
  // The facts are read anew for each run, so a changed sensor or unit setting takes effect when
  // the sheet is next opened.
  COperatorGPSDiagnosticsDialog sheet(COperatorGPSDiagnosticsDialog::kCaption, ReadGPSDiagnosticsFacts(), parent);
  sheet.DoModal();
}

}  // namespace diagnostics

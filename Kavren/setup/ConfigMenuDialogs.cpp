/*
 * Runs the modal dialogs behind the paving menu: output tests, mast sensor calibration, mast and
 * steering distances, radio, units and the About page. The Show functions read the paving keys,
 * build a dialog from small entries and soft keys, and block in DoModal until it closes. Entries
 * own one control or one step of the OK cycle, and the dialog owns them, so raw pointers and
 * callbacks between entries hold while the dialog lives. The radio entry, the stop test and the
 * device check publish a request on the bus and keep it until a response with the same identifier
 * arrives, ignoring other responses. The calibration factory and the About data are process-wide
 * and are set from outside before the dialogs that read them open.
 */
#include "Kavren/setup/ConfigMenuDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/MachineStopTest.h"
#include "Kavren/messages/SensorDiagnosticsData.h"
#include "Kavren/settings/ControllerOutputKeys.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/PictureEntry.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/ListBoxEntry.h"
#include "SharedLib/ui/entries/PropertySheet.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "host/kernel/Tick.h"
#include "host/mfc/Dialog.h"
#include "settings/AppSettings.h"
#include "settings/dialog/NumericEditEntries.h"
#include "settings/dialog/PublishOnceOnChange.h"

namespace setup::ConfigMenuDialogs {

namespace {

using kavren::GetPavingKeys;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

constexpr UINT kListDialog = 53;
constexpr int kListControl = 133, kListText = 302, kListTitle = 20587;
constexpr UINT kNotAvailable = 20005, kDegreeSign = 20182;
constexpr UINT kParameterError = 20300, kPressOk = 20509;
// Degrees in one radian, about 57.3: angles are multiplied by it for display and divided by it
// when read back.
constexpr double kDegrees = 180 / std::numbers::pi;

// The text goes in as an argument of the format, so a percent sign inside it is printed and not
// interpreted.
void Log(const char* format, const char* text) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, text);
}

// The static is created on first use, so it exists whichever of the setter and the reader comes
// first.
GrunoCalibrationFactory& GrunoFactory() {
  static GrunoCalibrationFactory factory;
  return factory;
}

SAboutInformation& AboutInformation() {
  static SAboutInformation information;
  return information;
}

// The code becomes the first value of the published change and the second is 0. The units pages
// pass 15 and the mast extension dialog passes 1.
std::shared_ptr<UI::CSomethingChanged> Announce(int code) {
  return std::make_shared<UI::CPublishOnceOnChange<CChange>>(static_cast<EConfigurationChange>(code), 0u);
}

// Does nothing before the window exists or after it is gone, so callers may report a state without
// checking for that.
void SetItemText(CWnd* dialog, int id, const std::string& text) {
  if (dialog && dialog->m_hWnd) ::SetDlgItemText(dialog->m_hWnd, id, text.c_str());
}

// The five keys of the output the controller index names on the machine type in use.
const kavren::CControllerOutputKeys& OutputKeys(int index) {
  kavren::CPavingKeys& keys = GetPavingKeys();
  if (keys.MachineType.GetValue() == kavren::ePaver) {
    if (index == 5) return keys.PaverLeftElevation;
    if (index == 6) return keys.PaverRightElevation;
    // Any other index on a paver lands here, among them the 2 that ControllerChoices lists for it.
    return keys.PaverSlope;
  }
  return kavren::GetKerbControllerKeys(index);
}

// Reads a limit key that may not be declared.
int ReadOr(const store::CKeyID<int>& key, int fallback) { return key.IsBound() ? key.GetValue() : fallback; }

// Holds a reference to the very dialog that takes ownership of the key, so the reference lasts as
// long as the key.
class CStopMachineSoftkey final : public UI::CSoftkeyEntry {
 public:
  explicit CStopMachineSoftkey(CEStopTestDialog& dialog) : UI::CSoftkeyEntry(Text(411), 0, 0), m_dialog(dialog) {}
  void Released(CWnd& /*dialog*/) override { m_dialog.Stop(); }

 private:
  CEStopTestDialog& m_dialog;
};

// A soft key that runs the dialog's OK.
class COkSoftkey final : public UI::CSoftkeyEntry {
 public:
  explicit COkSoftkey(UINT caption) : UI::CSoftkeyEntry(Text(caption), 0, 0) {}
  // Posted and not called, so the OK handling starts after this key's own handler has returned.
  void Released(CWnd& dialog) override { dialog.PostMessage(WM_COMMAND, IDOK, 0); }
};

// Stands in for the calibration request while its dialog part is not there: OK stays refused.
class CMissingCalibration final : public UI::CEntry {
 public:
  bool CanProceed() override {
    Log("%s", "Mast slope sensor calibration is not there: nothing calibrated");
    return false;
  }
};

// The list dialog's list: the item data is the item's text identifier.
class CChoiceList final : public UI::CFreeListBoxEntry {
 public:
  CChoiceList(std::vector<UINT> items, int initial)
      : UI::CFreeListBoxEntry(kListControl, std::move(items), initial, false, true) {}
  int Chosen() const {
    const int data = GetSelectedData();
    // Turns the list's no-selection mark into -1, which the test for a positive choice in OnOK
    // then rejects.
    return data == kNoItem ? -1 : data;
  }
};

// A list dialog whose OK runs the chosen item and stays open for the next.
class CChoiceDialog : public UI::CStandaloneDialog {
 public:
  CChoiceDialog(UINT caption, UINT instruction, std::vector<UINT> items, int initial, bool hideTitle,
                std::function<void(int)> run)
      : UI::CStandaloneDialog(kListDialog), m_run(std::move(run)) {
    AddEntry(std::make_unique<UI::CSetCaption>(caption));
    if (hideTitle) AddEntry(std::make_unique<UI::CHideControl>(kListTitle));
    auto list = std::make_unique<CChoiceList>(std::move(items), initial);
    // The raw pointer is taken before ownership moves to the dialog; OnOK uses it to ask for the
    // selection.
    m_pList = list.get();
    AddEntry(std::move(list));
    AddEntry(std::make_unique<UI::CSetControlText>(kListText, instruction));
    AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  }
  // The base OnOK is not called, and that is what keeps the list open. The chosen item runs inside
  // this call, so a dialog it opens is modal on top of the list.
  void OnOK() override {
    const int chosen = m_pList->Chosen();
    if (chosen > 0 && m_run) m_run(chosen);
  }

 private:
  CChoiceList* m_pList = nullptr;
  std::function<void(int)> m_run;
};

// A distance edit that shows and takes its value in a unit of its own.
class CUnitDistanceEntry final : public UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>> {
 public:
  using Base = UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>>;
  // The key's value times the scale is what the operator sees: with a scale of 100 and one
  // decimal, a stored 1.5 is shown as 150.0. Minimum and maximum decimals are equal, which fixes
  // the number of digits after the point.
  CUnitDistanceEntry(int edit, int unit, const store::CKeyID<double>& key, UINT message, double scale, int decimals,
                     std::string label)
      : Base(edit, unit, PavingStore(), key, true, false, message, nullptr), m_strLabel(std::move(label)) {
    m_formatter.m_dScale = scale;
    m_formatter.m_nMaxDecimals = decimals;
    m_formatter.m_nMinDecimals = decimals;
    // Comes after the scale and the decimals, so that it works from their final values.
    m_formatter.UpdateRoundingOffset();
  }
  void Initialise(CWnd* dialog) override {
    Base::Initialise(dialog);
    // Written after the base has initialised, so this label is the text that stays in the unit
    // control.
    if (GetUnits().m_hWnd) GetUnits().SetWindowText(m_strLabel.c_str());
  }

 private:
  std::string m_strLabel;
};

// A plain integer edit over an integer key, checked against the key's range.
template <class T>
class CIntegerKeyEntry final : public UI::CEntry {
 public:
  CIntegerKeyEntry(int control, const store::CKeyIDint<T>& key) : m_nControl(control), m_key(key) {}
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, m_nControl, m_edit); }
  void Initialise(CWnd* dialog) override {
    UI::CEntry::Initialise(dialog);
    if (!m_edit.m_hWnd) return;
    m_edit.SetCharacterClasses(eClassDigits);
    // Kept as the reference for HasChanged, so that an untouched field writes nothing back.
    m_nInitial = static_cast<int>(m_key.GetValue());
    m_edit.SetText(std::to_string(m_nInitial));
  }
  // Compares and stores by number, not by text: "007" reads as 7 and is no change for a key that
  // holds 7. A blank field or a missing control gives -1, which lies below every range that starts
  // at zero or higher.
  int GetValue() const {
    char text[32] = {};
    if (m_edit.m_hWnd) ::GetWindowText(m_edit.m_hWnd, text, sizeof text);
    return text[0] ? std::atoi(text) : -1;
  }
  bool CanProceed() override {
    const store::CKeyAttributes attributes = m_key.GetAttributes();
    const int value = GetValue();
    // Both limits are allowed values. The range comes from the key itself, so a changed key range
    // needs no change here.
    if (value >= attributes.min && value <= attributes.max) return true;
    const std::string low = std::to_string(static_cast<int>(attributes.min));
    const std::string high = std::to_string(static_cast<int>(attributes.max));
    ShowMessageBoxStrings(Text(kParameterError), "Enter a number from " + low + " to " + high + ".", Text(kPressOk));
    return false;
  }
  bool HasChanged() override { return GetValue() != m_nInitial; }
  void Apply() override {
    // The cast to T relies on CanProceed having held the number to the key's range first.
    if (HasChanged()) m_key.SetValue(static_cast<T>(GetValue()), nullptr);
  }

 private:
  int m_nControl;
  store::CKeyIDint<T> m_key;
  CQM_Edit m_edit;
  int m_nInitial = 0;
};

// Sends the radio settings on OK and holds the cycle until the radio has answered; a failing
// answer shows the error and leaves the dialog open.
class CSetRadioSettingsRequestEntry final : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  // The two getters are called when OK is handled, so the request carries what is typed at that
  // moment and not what the keys still hold. The third callback is called on a failing answer to
  // end the OK cycle.
  CSetRadioSettingsRequestEntry(std::function<int()> channel, std::function<int()> network,
                                std::function<void()> keepOpen)
      : m_channel(std::move(channel)),
        m_network(std::move(network)),
        m_keepOpen(std::move(keepOpen)),
        m_progress(Text(326), std::string()) {
    SubscribeToMessage<CResponse>(this);
  }
  // Pairs with the subscription in the constructor; without it the bus would keep a receiver that
  // no longer exists.
  ~CSetRadioSettingsRequestEntry() override { UnsubscribeFromMessage<CResponse>(this); }
  void Proceed(UI::CProceedObject* proceed) override {
    // The held object and the request are stored before publishing, so that the answer finds both
    // in place however soon it comes.
    m_pHeld = proceed;
    m_pRequest = std::make_shared<const CRadioSettingsRequest>(m_channel(), m_network());
    m_progress.Start(GetDialog());
    PublishSharedRequest(m_pRequest);
  }
  // While a request is out, Cancel is refused; the dialog therefore stays until ProcessMessage has
  // cleared the request.
  bool CanCancel() override { return m_pRequest == nullptr; }
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    // Responses to other requesters arrive here too. The identifier sorts them out, and after the
    // request is cleared a repeated answer is ignored as well.
    if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
    m_pRequest.reset();
    m_progress.Stop();
    // The member is emptied before the cycle goes on, so the same held object cannot be continued
    // twice.
    UI::CProceedObject* held = std::exchange(m_pHeld, nullptr);
    if (response->m_lStatus == 0) {
      if (held) held->Proceed();
      return;
    }
    ShowMessageBox(20524, 20525, kPressOk);
    // The held object was dropped without being continued, so the cycle has to be ended explicitly
    // before the operator can press OK again.
    if (m_keepOpen) m_keepOpen();
  }

 private:
  std::function<int()> m_channel, m_network;
  std::function<void()> m_keepOpen;
  UI::CActionMessageWindowProgressHandler m_progress;
  // Non-null exactly while an answer is awaited; CanCancel and ProcessMessage both depend on that.
  std::shared_ptr<const CRequest> m_pRequest;
  UI::CProceedObject* m_pHeld = nullptr;
};

// Two integer edits over the channel and network keys, followed by the entry that sends their
// contents to the radio.
class CMachineRadioDialog final : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 93;
  CMachineRadioDialog() : UI::CStandaloneDialog(kDialogId) {
    kavren::CPavingKeys& keys = GetPavingKeys();
    auto channel = std::make_unique<CIntegerKeyEntry<unsigned char>>(22, keys.TamsoRadioChannel);
    auto network = std::make_unique<CIntegerKeyEntry<unsigned char>>(151, keys.TamsoRadioNetworkID);
    // The edits move into the dialog below; these pointers let the request's getters reach them
    // afterwards.
    auto* c = channel.get();
    auto* n = network.get();
    AddEntry(std::move(channel));
    AddEntry(std::move(network));
    AddEntry(std::make_unique<CSetRadioSettingsRequestEntry>(
        [c] { return c->GetValue(); }, [n] { return n->GetValue(); }, [this] { EndProceedCycle(); }));
    AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  }
};

// The units sheet's list over one integer key.
template <class T>
struct SKeyListPolicy {
  // Reports no value for an undeclared key, and Write skips such a key too. The first parameter is
  // unused because the key gives access to its own value.
  static bool Read(void*, const store::CKeyIDint<T>& key, int* value) {
    if (!key.IsBound()) return false;
    *value = static_cast<int>(key.GetValue());
    return true;
  }
  static void Write(void*, const store::CKeyIDint<T>& key, int value) {
    if (key.IsBound()) key.SetValue(static_cast<T>(value), nullptr);
  }
};

// One page over one key: a group title and a list whose pairs give an item's text and the number
// stored for it. Each page makes its own announcement object with code 15.
template <class T>
class CUnitsPage final : public UI::CPropertySheet::CPage {
 public:
  CUnitsPage(UINT group, const store::CKeyIDint<T>& key, const std::vector<std::pair<UINT, int>>& items)
      : UI::CPropertySheet::CPage(113, Announce(15)) {
    AddEntry(std::make_unique<UI::CSetControlText>(318, group));
    AddEntry(
        std::make_unique<UI::CListBoxEntry<void, store::CKeyIDint<T>, SKeyListPolicy<T>>>(322, items, nullptr, key));
  }
};

}  // namespace

CModifyCaption::CModifyCaption(std::string first, std::string second)
    : m_strFirst(std::move(first)), m_strSecond(std::move(second)) {}

// Fills the marks in the caption the dialog already has, so it needs the window. With the values
// "Left" and an empty string, "Test %1%2" becomes "Test Left": an empty value simply removes its
// mark. At most 255 characters of the caption are read.
void CModifyCaption::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  if (!dialog || !dialog->m_hWnd) return;
  char caption[256] = {};
  ::GetWindowText(dialog->m_hWnd, caption, sizeof caption);
  std::string text = caption;
  // The search resumes behind the inserted value, so a value that contains its own mark does not
  // loop for ever. The second mark is handled on the result of the first, so a "%2" inside the
  // first value is replaced as well.
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%1", m_strFirst}, {"%2", m_strSecond}})
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  dialog->SetWindowText(text.c_str());
}

namespace {

// Sets an edit's text and leaves nothing selected, the caret at the start.
class CSetControlTextAndClearSelection final : public UI::CEntry {
 public:
  CSetControlTextAndClearSelection(int control, std::string text) : m_nControl(control), m_strText(std::move(text)) {}
  void Initialise(CWnd* dialog) override {
    UI::CEntry::Initialise(dialog);
    SetItemText(dialog, m_nControl, m_strText);
    // Posted so that it is handled after the dialog's start-up, where giving the edit the focus
    // would select its whole text again.
    if (HWND edit = ::GetDlgItem(dialog->m_hWnd, m_nControl)) ::PostMessage(edit, EM_SETSEL, 0, 0);
  }

 private:
  int m_nControl;
  std::string m_strText;
};

}  // namespace

// The factory is read while a calibration dialog is being constructed, so replacing it does not
// alter a dialog that is already open.
void SetGrunoCalibrationFactory(GrunoCalibrationFactory factory) { GrunoFactory() = std::move(factory); }
void SetAboutInformation(SAboutInformation information) { AboutInformation() = std::move(information); }

// ---- the controller-output test ----

std::vector<SControllerChoice> ControllerChoices() {
  // Pairs an item's text identifier with its controller index. The identifiers within one list
  // must differ, because ShowControllerOutputsTest finds the index again by the chosen text.
  kavren::CPavingKeys& keys = GetPavingKeys();
  const int type = keys.MachineType.GetValue();
  if (type == kavren::ePaver) return {{107, 5}, {109, 6}, {258, 2}};
  // Other machine types have no outputs to test; the caller then shows an empty list with no
  // initial selection.
  if (type != kavren::eKerbAndGutterMachine) return {};
  const int model = keys.KerbMachineModel.GetValue();
  // Models 1 and 2 list the outputs 0 and 1 separately; the other models list output 0 alone,
  // under a different name.
  if (model == 1 || model == 2) return {{146, 3}, {233, 4}, {148, 0}, {235, 1}, {258, 2}};
  return {{146, 3}, {233, 4}, {278, 0}, {258, 2}};
}

namespace {

// The output's direct drive from its keys, any of which may not be declared.
std::unique_ptr<CDirectDrive> OutputDrive(int index) {
  // Undeclared keys fall back to a null point of 0, no inversion and the full range from -255 to
  // 255.
  const kavren::CControllerOutputKeys& keys = OutputKeys(index);
  // The bound test comes first, so the value of an undeclared key is not read.
  const bool inverted = keys.InvertOutput.IsBound() && keys.InvertOutput.GetValue();
  return std::make_unique<CDirectDrive>(index, ReadOr(keys.NullPoint, 0), inverted, CControlOutputDialog::kMagnitude,
                                        ReadOr(keys.MinDrive, -255), ReadOr(keys.MaxDrive, 255));
}

}  // namespace

CControlOutputDialog::CControlOutputDialog(UINT name, int index) : CDirectDriveDialog(kDialogId, OutputDrive(index)) {
  const bool paver = GetPavingKeys().MachineType.GetValue() == kavren::ePaver;
  // The up arrow comes first: up is direction 1 on a paver's elevation and 0 on a kerb-and-gutter
  // grade output.
  UINT first = 20549, second = 20550;
  // These values stand for the elevation and grade outputs; the branches below replace them for 0,
  // 1 and 2. On a paver's index 5 the first key drives direction 1 and the second direction 0.
  int firstDirection = paver ? 1 : 0;
  if (index == 0 || index == 1) {
    first = 4110;
    second = 4109;
    firstDirection = 1;
  } else if (index == 2) {
    first = 445;
    second = 443;
    firstDirection = 1;
  }
  AddDriveSoftkey(first, firstDirection, false);
  // The second key takes the opposite direction: 1 - 1 gives 0, and 1 - 0 gives 1.
  AddDriveSoftkey(second, 1 - firstDirection, false);
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  AddEntry(std::make_unique<CModifyCaption>(Text(name), std::string()));
  if (paver) {
    // Zero means that no text is set, so an index outside these three leaves the control as the
    // dialog template has it.
    const UINT text = index == 2 ? 319 : index == 5 ? 315 : index == 6 ? 317 : 0;
    if (text) AddEntry(std::make_unique<UI::CSetControlText>(55, text));
  } else {
    AddEntry(std::make_unique<UI::CSetControlText>(55, std::string()));
  }
}

void ShowControllerOutputsTest() {
  const std::vector<SControllerChoice> choices = ControllerChoices();
  std::vector<UINT> items;
  for (const SControllerChoice& c : choices) items.push_back(c.m_nName);
  // Preselects the first output, so OK works without touching the list first.
  const int initial = items.empty() ? UI::CFreeListBoxEntry::kNoItem : static_cast<int>(items.front());
  // Capturing the choices by reference holds because DoModal returns before they go out of scope.
  CChoiceDialog dialog(403, 402, items, initial, false, [&choices](int chosen) {
    for (const SControllerChoice& c : choices)
      if (static_cast<int>(c.m_nName) == chosen) {
        CControlOutputDialog output(c.m_nName, c.m_nIndex);
        output.Run();
      }
  });
  dialog.DoModal();
}

// ---- the machine-stop test ----

CEStopTestDialog::CEStopTestDialog() : UI::CStandaloneDialog(kDialogId) {
  // Subscribed for the dialog's whole life, although answers count only after Stop has made a
  // request.
  SubscribeToMessage<CResponse>(this);
  AddEntry(std::make_unique<UI::CSetControlText>(kText, static_cast<UINT>(275)));
  AddSoftkey(std::make_unique<CStopMachineSoftkey>(*this));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

CEStopTestDialog::~CEStopTestDialog() { UnsubscribeFromMessage<CResponse>(this); }

// Pressing the key again replaces the request, so a late answer to the earlier one no longer
// matches and leaves the display alone.
void CEStopTestDialog::Stop() {
  m_pRequest = std::make_shared<const CRequest>(kMachineStopTestRequest, 0, kMachineStopTestTimeoutMs);
  // The waiting text is shown before publishing, so that it cannot overwrite the result of a very
  // quick answer.
  ShowState(4116);
  PublishSharedRequest(m_pRequest);
}

void CEStopTestDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
  m_pRequest.reset();
  const auto* answer = dynamic_cast<const CMachineStopTestResponse*>(response.get());
  // A matching response of another type, or one with a non-zero status, says nothing about the
  // stop output and gets its own text.
  if (!answer || response->m_lStatus != 0) {
    ShowState(4115);
    return;
  }
  ShowState(answer->m_bStopOutput ? 4113 : 4114);
}

void CEStopTestDialog::ShowState(UINT text) { SetItemText(this, kState, Text(text)); }

void ShowMachineStopTest() {
  CEStopTestDialog dialog;
  dialog.DoModal();
}

// ---- entries ----

CFreeSharedDoubleEntry::CFreeSharedDoubleEntry(int control, bool unsignedInput, bool required, UINT message)
    : m_nControl(control), m_bUnsigned(unsignedInput), m_bRequired(required), m_nMessage(message) {}

void CFreeSharedDoubleEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControl, m_edit); }

void CFreeSharedDoubleEntry::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  // Restricts typing only; text such as a lone point can still be entered, so GetDisplayValue does
  // the real check.
  if (m_edit.m_hWnd) m_edit.SetCharacterClasses(m_bUnsigned ? eClassDigits | eClassDecimalPoint : kSignedDecimal);
}

// The whole text must be one finite number: "12.5" gives 12.5, while an empty field, "12.5x" and a
// number too large for a double give kNone.
double CFreeSharedDoubleEntry::GetDisplayValue() const {
  char text[64] = {};
  if (m_edit.m_hWnd) ::GetWindowText(m_edit.m_hWnd, text, sizeof text);
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end == text || *end != 0 || !std::isfinite(value) ? kNone : value;
}

CFreeSlopeEditEntry::CFreeSlopeEditEntry(int control, bool invert, double initial, double lower, double upper,
                                         int decimals, bool unsignedInput, bool required, UINT message)
    : CFreeSharedDoubleEntry(control, unsignedInput, required, message),
      m_bInvert(invert),
      m_dInitial(initial),
      m_dLower(lower),
      m_dUpper(upper),
      m_nDecimals(decimals) {}

double CFreeSlopeEditEntry::ToDisplay(double radians) const { return radians * kDegrees * (m_bInvert ? -1 : 1); }

std::string CFreeSlopeEditEntry::Format(double radians) const {
  char text[32];
  const double shown = ToDisplay(radians);
  // No "-0.0" for a zero angle shown inverted.
  std::snprintf(text, sizeof text, "%.*f", m_nDecimals, shown == 0 ? 0.0 : shown);
  return text;
}

void CFreeSlopeEditEntry::Initialise(CWnd* dialog) {
  CFreeSharedDoubleEntry::Initialise(dialog);
  if (m_edit.m_hWnd && m_dInitial != kNone) m_edit.SetText(Format(m_dInitial));
}

// The reverse of ToDisplay: -5 typed in an inverted field gives about 0.087 radians. The no-value
// mark is passed through before any arithmetic, which would turn it into an ordinary number.
double CFreeSlopeEditEntry::GetValue() const {
  const double shown = GetDisplayValue();
  return shown == kNone ? kNone : shown / kDegrees * (m_bInvert ? -1 : 1);
}

// Zero and negative zero compare equal, so an inverted field that starts at 0.0 is unchanged until
// something else is typed.
bool CFreeSlopeEditEntry::HasChanged() { return GetValue() != m_dInitial; }

// The limits themselves are refused, and a limit of kNone is no limit. With limits of a quarter
// turn either way, 45 degrees (0.785) passes and 95 degrees (1.658) does not. Blank and unreadable
// text count as no value, which passes only if the field is not required.
bool CFreeSlopeEditEntry::CanProceed() {
  const double value = GetValue();
  bool valid = true;
  if (value == kNone)
    valid = !m_bRequired;
  else if ((m_dUpper != kNone && !(value < m_dUpper)) || (m_dLower != kNone && !(value > m_dLower)))
    valid = false;
  // With message 0 the refusal is silent; the calibration dialog uses its two fields that way.
  if (!valid && m_nMessage != 0) {
    const std::string low = m_dLower == kNone ? std::string() : Format(m_dLower);
    const std::string high = m_dUpper == kNone ? std::string() : Format(m_dUpper);
    ShowMessageBox(kParameterError, m_nMessage, kPressOk, low.c_str(), high.c_str());
  }
  return valid;
}

// Needs the dialog's window. The value starts as not available and stays so until Update gets a
// fresh reading.
void CSensorReadingRow::Create(CWnd* dialog, UINT labelText) const {
  SetItemText(dialog, m_nLabel, Text(labelText));
  SetItemText(dialog, m_nValue, Text(kNotAvailable));
  SetItemText(dialog, m_nUnit, Text(kDegreeSign));
}

// The stamp and now must come from the same clock. A stamp of 1000 at 1500 has an age of 500; a
// stamp of 1500 at 1000 wraps to 4294966796.
void CSensorReadingRow::Update(CWnd* dialog, double radians, DWORD stamp, DWORD now) const {
  // The unsigned age makes a stamp after now as stale as an old one.
  if (radians == CSensorDiagnosticsData::kNoValue || static_cast<DWORD>(now - stamp) >= kMaximumAgeMs) {
    SetItemText(dialog, m_nValue, Text(kNotAvailable));
    return;
  }
  char text[32];
  // Uses the same sign rule as the edit fields, so 0.05 radians reads 2.9, or -2.9 in an inverted
  // row.
  std::snprintf(text, sizeof text, "%.1f", radians * kDegrees * (m_bInvert ? -1 : 1));
  SetItemText(dialog, m_nValue, text);
}

// Subscribes here but asks only in Initialise, so the receiver is in place before the request goes
// out.
CCheckRequiredDevices::CCheckRequiredDevices(UINT title, UINT text, UINT whatToDo)
    : m_nTitle(title), m_nText(text), m_nWhatToDo(whatToDo) {
  SubscribeToMessage<CResponse>(this);
}

CCheckRequiredDevices::~CCheckRequiredDevices() { UnsubscribeFromMessage<CResponse>(this); }

void CCheckRequiredDevices::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  // The device list is asked for as soon as the dialog opens, with a time-out of 10000 ms, so the
  // answer is often there before OK is pressed.
  m_pRequest = std::make_shared<const CRequest>(kDeviceList, 0, 10000);
  PublishSharedRequest(m_pRequest);
}

// OK can come before or after the answer. After it, the cycle goes on at once; before it, the
// object is held and ProcessMessage continues it.
void CCheckRequiredDevices::Proceed(UI::CProceedObject* proceed) {
  if (m_bDone) {
    proceed->Proceed();
    return;
  }
  m_pHeld = proceed;
}

void CCheckRequiredDevices::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
  m_pRequest.reset();
  m_bDone = true;
  const auto* list = dynamic_cast<const CDeviceInfoResponse*>(response.get());
  // No list (a time-out, a failure) says nothing of the device: the dialog cannot go on either.
  if (response->m_lStatus != 0 || !list || IsDeviceMissing(*list)) {
    // Dropping the held object means that an OK already waiting for this answer does not go
    // through.
    m_pHeld = nullptr;
    ShowMessageBox(m_nTitle, m_nText, m_nWhatToDo);
    // Cancel is posted, so the dialog closes after this handler has returned and not underneath
    // it.
    if (CWnd* dialog = GetDialog(); dialog && dialog->m_hWnd) dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (UI::CProceedObject* held = std::exchange(m_pHeld, nullptr)) held->Proceed();
}

CCheckGrunoCalibrationRequiredDevices::CCheckGrunoCalibrationRequiredDevices(int side)
    : CCheckRequiredDevices(300, 298, kPressOk), m_nSide(side) {}

bool CCheckGrunoCalibrationRequiredDevices::IsDeviceMissing(const CDeviceInfoResponse& response) const {
  // Side 1 is looked up as device 72 and side 2 as 73. Any other side gives 0, which matches no
  // record, so nothing is reported missing.
  const int device = m_nSide == 1 ? 72 : m_nSide == 2 ? 73 : 0;
  for (const CDeviceHandlerConnectionInfo& record : response.m_records)
    if (device != 0 && record.m_nSystemDevice == device &&
        record.m_nConnectionState != CDeviceHandlerConnectionInfo::eConnected)
      return true;
  return false;
}

// ---- the mast slope sensors ----

CCalibrateSlopeSensorDialog::CCalibrateSlopeSensorDialog(int side)
    : UI::CStandaloneDialog(kDialogId),
      m_nSide(side),
      m_leanInRow(481, 482, 488, side == 1),
      m_leanBackRow(485, 486, 490, false) {
  // A quarter turn, 90 degrees, as the exclusive limit on both sides of zero for the two fields.
  constexpr double kQuarter = std::numbers::pi / 2;
  AddEntry(std::make_unique<CPictureEntry>(20555, 20507));
  AddEntry(std::make_unique<UI::CSetControlText>(476, static_cast<UINT>(485)));
  AddEntry(std::make_unique<UI::CSetControlText>(477, static_cast<UINT>(433)));
  AddEntry(std::make_unique<UI::CSetControlText>(479, static_cast<UINT>(486)));
  // Inverted for side 1 just like the live lean-in row, so the typed angle and the displayed
  // reading have the same sign there.
  auto leanIn = std::make_unique<CFreeSlopeEditEntry>(480, side == 1, 0.0, -kQuarter, kQuarter, 1, false, true, 0);
  m_pLeanIn = leanIn.get();
  AddEntry(std::move(leanIn));
  AddEntry(std::make_unique<UI::CSetControlText>(478, static_cast<UINT>(439)));
  AddEntry(std::make_unique<UI::CSetControlText>(483, static_cast<UINT>(487)));
  auto leanBack = std::make_unique<CFreeSlopeEditEntry>(484, false, 0.0, -kQuarter, kQuarter, 1, false, true, 0);
  m_pLeanBack = leanBack.get();
  AddEntry(std::move(leanBack));
  // The blanks come first so that OK takes the key after them.
  AddBlankSoftkeys(5);
  AddSoftkey(std::make_unique<COkSoftkey>(406));
  if (side == 1 || side == 2) {
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(side == 1 ? 483 : 484)));
    CFreeSlopeEditEntry* in = m_pLeanIn;
    CFreeSlopeEditEntry* back = m_pLeanBack;
    // The getters are given in the order lean back, lean in. They read the fields when called, so
    // the calibration gets the angles entered by then, in radians and with the inversion already
    // undone.
    const SGrunoCalibration calibration{side == 1 ? 72 : 73, side, [back] { return back->GetValue(); },
                                        [in] { return in->GetValue(); }};
    std::unique_ptr<UI::CEntry> request = GrunoFactory() ? GrunoFactory()(calibration) : nullptr;
    AddEntry(request ? std::move(request) : std::make_unique<CMissingCalibration>());
  }
  AddEntry(std::make_unique<CCheckGrunoCalibrationRequiredDevices>(side));
}

// The rows write to controls, so they are set up here, once the window exists, and before the
// timer can ask for a refresh.
void CCalibrateSlopeSensorDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  m_leanInRow.Create(this, 488);
  m_leanBackRow.Create(this, 488);
  m_pTimer = StartWindowTimer(m_hWnd, kRefreshMs, true);
}

void CCalibrateSlopeSensorDialog::OnBeforeDestroy() {
  // The timer is tied to this window, so it is released before the window goes.
  m_pTimer.reset();
  UI::CStandaloneDialog::OnBeforeDestroy();
}

LRESULT CCalibrateSlopeSensorDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Other timers may send the same message; those not matching this one go on to the base class.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    const auto latest = KeepLatestMessage::GetLatest<CSensorDiagnosticsData>(1000).Get();
    // The readings carry the program tick (the driven clock of a simulated run), not the system
    // tick: their age is taken on that clock.
    Refresh(latest.get(), GetCurrentTickCount());
    return 0;
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

void CCalibrateSlopeSensorDialog::Refresh(const CSensorDiagnosticsData* data, DWORD now) {
  if (!data) return;
  // Left mast: slope 5, pitch 6; right mast: slope 7, pitch 8.
  const size_t slope = m_nSide == 1 ? 5 : 7;
  const CSensorDiagnosticsData::CEntry& in = data->m_aEntries[slope];
  const CSensorDiagnosticsData::CEntry& back = data->m_aEntries[slope + 1];
  // Each reading is judged by its own time stamp, so one row can turn to not available while the
  // other still shows a value.
  m_leanInRow.Update(this, in.value, in.timeStamp, now);
  m_leanBackRow.Update(this, back.value, back.timeStamp, now);
}

void ShowCalibrateSensors() {
  if (GetPavingKeys().MachineType.GetValue() != kavren::ePaver) return;
  const int mast = GetPavingKeys().PaverMastPosition.GetValue();
  std::vector<UINT> items;
  // Mast position 1 is left, 2 is right and 3 is both, so position 3 lists both sensors with the
  // left one preselected.
  if (mast == 1 || mast == 3) items.push_back(4088);
  if (mast == 2 || mast == 3) items.push_back(4089);
  const int initial = items.empty() ? UI::CFreeListBoxEntry::kNoItem : static_cast<int>(items.front());
  CChoiceDialog dialog(20522, 4087, items, initial, true, [](int chosen) {
    // The chosen text identifier is turned back into a side: 4088 is side 1, the other item side
    // 2.
    CCalibrateSlopeSensorDialog calibrate(chosen == 4088 ? 1 : 2);
    calibrate.DoModal();
  });
  dialog.DoModal();
}

// ---- mast extensions and steering guidance ----

void ShowMastExtensions() {
  kavren::CPavingKeys& keys = GetPavingKeys();
  UI::CStandaloneDialog dialog(463, Announce(1));
  dialog.AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(4094)));
  // A mast extension is shown in the display's unit system, as every other distance is: feet
  // (survey feet when the display shows them) where the display is imperial, else cm.
  double scale = 100;
  int decimals = 1;
  std::string label = "cm";
  CDistanceUnitsDescriptor display;
  MakeDistanceUnitsDescriptor(keys.UnitsDistance.GetValue(), false, &display);
  if (display.m_bImperial) {
    // Distance unit 0 is survey feet. The two factors differ only from the sixth digit (3.280833
    // against 3.280840), so 2 m shows as 6.56 in both.
    const bool survey = keys.UnitsDistance.GetValue() == 0;
    scale = survey ? 3937.0 / 1200.0 : 1 / 0.3048;
    decimals = 2;
    label = survey ? "FT" : "ft";
  }
  // Captures by reference, so it must be called after the scale, decimals and label above have got
  // their final values.
  auto edit = [&](int control, int unit, const store::CKeyID<double>& key) {
    return std::make_unique<CUnitDistanceEntry>(control, unit, key, 62, scale, decimals, label);
  };
  const int position = keys.PaverMastPosition.GetValue();
  // With a single mast, the first row serves whichever side is fitted and the second row is
  // hidden; only the label and the key differ.
  if (position == 1 || position == 2) {
    dialog.AddEntry(std::make_unique<UI::CSetControlText>(4072, static_cast<UINT>(position == 1 ? 4093 : 4092)));
    dialog.AddEntry(
        edit(4090, 324, position == 1 ? keys.PaverLeftMast.MastExtension : keys.PaverRightMast.MastExtension));
    for (int hidden : {4073, 4091, 325}) dialog.AddEntry(std::make_unique<UI::CHideControl>(hidden));
  } else if (position == 3) {
    dialog.AddEntry(std::make_unique<UI::CSetControlText>(4072, static_cast<UINT>(4093)));
    dialog.AddEntry(edit(4090, 324, keys.PaverLeftMast.MastExtension));
    dialog.AddEntry(std::make_unique<UI::CSetControlText>(4073, static_cast<UINT>(4092)));
    dialog.AddEntry(edit(4091, 325, keys.PaverRightMast.MastExtension));
  }
  dialog.AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  // Made an entry because the controls do not exist until DoModal creates the window.
  struct SOrder final : UI::CEntry {
    void Initialise(CWnd* d) override {
      UI::CEntry::Initialise(d);
      // The selected right mast's edit comes first in the tab order.
      HWND right = ::GetDlgItem(d->m_hWnd, 4091), left = ::GetDlgItem(d->m_hWnd, 4090);
      // A dialog's tab order follows the stacking order of its controls, so moving the right edit
      // to the top puts it first. The flags keep its place and size.
      if (right && left) ::SetWindowPos(right, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
  };
  if (position == 3 && keys.PaverMastSelected.GetValue() == 2) dialog.AddEntry(std::make_unique<SOrder>());
  dialog.DoModal();
}

void ShowSteeringGuidance() {
  using CEntry = UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>>;
  UI::CStandaloneDialog dialog(4109);
  dialog.AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(192)));
  dialog.AddEntry(std::make_unique<UI::CSetControlText>(4109, static_cast<UINT>(4108)));
  // Passes no scale of its own, unlike the mast extension edits, and works straight on the key in
  // the paving store.
  dialog.AddEntry(std::make_unique<CEntry>(
      4110, 4112, PavingStore(), GetPavingKeys().PaverDistanceFromTowPointToSteeringPoint, true, true, 4109, nullptr));
  dialog.AddEntry(std::make_unique<UI::CSetControlText>(4111, static_cast<UINT>(4110)));
  dialog.AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  dialog.DoModal();
}

// ---- radio, units, About ----

CRadioSettingsRequest::CRadioSettingsRequest(int channel, int networkId)
    : CRequest(kKind, 0, kTimeoutMs),
      m_wChannelAndNetwork(static_cast<uint16_t>((channel & 0xFF) | ((networkId & 0xFF) << 8))) {}

void ShowMachineRadioConfiguration() {
  CMachineRadioDialog dialog;
  dialog.DoModal();
}

void ShowUnitsSheet() {
  kavren::CPavingKeys& keys = GetPavingKeys();
  const bool paver = keys.MachineType.GetValue() == kavren::ePaver;
  const std::vector<std::pair<UINT, int>> slope{{20228, 0}, {20233, 1}, {20234, 2}};
  // The pages are handed to the sheet by address, so they are declared before it and outlive it.
  CUnitsPage<kavren::EDistanceUnitsType> distance(20222, keys.UnitsDistance, {{20217, 0}, {20219, 1}, {20218, 2}});
  CUnitsPage<kavren::ESpeedUnitsType> speed(20223, keys.UnitsSpeed, {{420, 0}, {419, 1}});
  // A paver gets its own titles for the grade page and tab; the key and the three choices are the
  // same on both kinds of machine.
  CUnitsPage<kavren::ESlopeUnitsType> grade(paver ? 20252 : 20235, keys.UnitsGrade, slope);
  CUnitsPage<kavren::ESlopeUnitsType> cross(20236, keys.UnitsCrossfall, slope);
  CUnitsPage<kavren::EStationFormat> station(20240, keys.UnitsStation,
                                             {{20229, 0}, {20230, 1}, {20231, 2}, {20232, 3}});
  UI::CPropertySheet sheet(20184, nullptr);
  sheet.AddPage(&distance, 20224)
      .AddPage(&speed, 20225)
      .AddPage(&grade, paver ? 20253 : 20237)
      .AddPage(&cross, 20238)
      .AddPage(&station, 20239);
  sheet.DoModal();
}

std::string AboutText() {
  const SAboutInformation& about = AboutInformation();
  // An unset function gives a substitute: not available for the version, zero for the operating
  // time, and GetSerialNumber for the serial number.
  const std::string version = about.version ? about.version() : Text(kNotAvailable);
  const double minutes = about.operatingMinutes ? about.operatingMinutes() : 0.0;
  char hours[32];
  // The time comes in minutes and is shown in hours with one decimal: 90 minutes gives 1.5.
  std::snprintf(hours, sizeof hours, "%.01f", minutes / 60);
  const std::string newline = "\r\n";
  return Text(20400) + ": " + version + newline + newline + Text(399) + ": " + Text(kNotAvailable) + newline + newline +
         Text(400) + ": " + (about.serialNumber ? about.serialNumber() : GetSerialNumber()) + newline + Text(20211) +
         ": " + hours + newline + newline + Text(20418);
}

void ShowAboutPage() {
  UI::CStandaloneDialog dialog(116);
  // The page's text control breaks lines at line feeds alone.
  std::string text = AboutText();
  // AboutText ends its lines with a carriage return and a line feed; removing the returns leaves
  // the line feeds that the control breaks at.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  dialog.AddEntry(std::make_unique<CSetControlTextAndClearSelection>(1012, text));
  dialog.AddEntry(std::make_unique<UI::CSetControlFont>(1012, 2));
  dialog.AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  dialog.DoModal();
}

}  // namespace setup::ConfigMenuDialogs

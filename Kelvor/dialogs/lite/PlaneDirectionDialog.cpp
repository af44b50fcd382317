#include "Kelvor/dialogs/lite/PlaneDirectionDialog.h"

#include <utility>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/entries/SetControlText.h"

namespace lite {

namespace {

constexpr UINT kSetDirectionText = 252;
constexpr UINT kFreeTextStyle = 11;  // letters, digits and spaces
const char kPointOne[] = "Point 1";
const char kPointTwo[] = "Point 2";

CDirectionMethodRunner& DirectionMethodRunner() {
  static CDirectionMethodRunner runner;
  return runner;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void CLSPSetDirectionDialog::CPointHereSoftkeyEntry::Released(CWnd&) {
  if (StartsWith(GetCaption(), kPointOne) || StartsWith(GetCaption(), kPointTwo)) return;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Unknown softkey label: %s", GetCaption().c_str());
}

void CLSPSetDirectionDialog::CSetDirectionMethodSoftkeyEntry::Released(CWnd& dialog) {
  if (auto* direction = dynamic_cast<CLSPSetDirectionDialog*>(&dialog)) direction->SwitchMethod();
}

CLSPSetDirectionDialog::CLSPSetDirectionDialog() : UI::CStandaloneDialog(kDialogId) {
  AddEntry(std::make_unique<UI::CSetCaption>(std::string("Set Direction")));
  AddEntry(std::make_unique<UI::CSetControlText>(kPointOneLabel, std::string(kPointOne) + ":"));
  AddEntry(std::make_unique<UI::CSetControlText>(kPointTwoLabel, std::string(kPointTwo) + ":"));
  AddEntry(std::make_unique<UI::CSetControlText>(
      kInstructions, std::string("Set two points to define the direction of mainfall. The defined line passes "
                                 "through the Bench Point.") +
                         "\n\n" + "Press OK to accept or Esc to cancel."));
  auto one = std::make_unique<UI::CFreeStringEditEntry>(kPointOneEdit, "Bench Pt.", true, kFreeTextStyle);
  auto two = std::make_unique<UI::CFreeStringEditEntry>(kPointTwoEdit, "", true, kFreeTextStyle);
  m_pPointOne = one.get();
  m_pPointTwo = two.get();
  AddEntry(std::move(one));
  AddEntry(std::move(two));
  AddSoftkey(std::make_unique<CPointHereSoftkeyEntry>(std::string(kPointOne) + ":\n" + "Here"));
  AddSoftkey(std::make_unique<CPointHereSoftkeyEntry>(std::string(kPointTwo) + ":\n" + "Here"));
  AddBlankSoftkeys(3);
  auto method = std::make_unique<CSetDirectionMethodSoftkeyEntry>();
  m_pMethodKey = method.get();
  AddSoftkey(std::move(method));
}

CLSPSetDirectionDialog::~CLSPSetDirectionDialog() = default;

void CLSPSetDirectionDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  m_positions.Set(this);
}

void CLSPSetDirectionDialog::OnBeforeDestroy() {
  m_positions.Reset();
  UI::CStandaloneDialog::OnBeforeDestroy();
}

void CLSPSetDirectionDialog::SwitchMethod() {
  if (m_nMethodState != 0 || !IsOpen()) return;
  m_nMethodState = 1;
  if (m_pMethodKey && m_pMethodKey->GetButton()) m_pMethodKey->GetButton()->SetCaption("Method:\nDirection", 0);
  End(static_cast<int>(kSwitchDirectionMethod));
}

void SetDirectionMethodRunner(CDirectionMethodRunner runner) { DirectionMethodRunner() = std::move(runner); }

INT_PTR RunSetDirectionDialog() {
  for (;;) {
    INT_PTR result = IDCANCEL;
    {
      CLSPSetDirectionDialog dialog;
      result = dialog.DoModal();
    }
    if (result != kSwitchDirectionMethod) return result;
    const CDirectionMethodRunner runner = DirectionMethodRunner();
    if (!runner || runner(kSetDirectionText) != kSwitchDirectionMethod) return kSwitchDirectionMethod;
  }
}

}  // namespace lite

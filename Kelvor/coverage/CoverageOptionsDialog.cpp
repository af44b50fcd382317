/*
 * Builds a dialog around a list of two entries whose index is the setting: 0 for the blade tips, 1
 * for the guidance points. The list writes the selection into the dialog's own flag and changes
 * the description with it; the stored setting is touched when the entry is applied.
 */
#include "Kelvor/coverage/CoverageOptionsDialog.h"

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "SharedLib/platform/ResourceString.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr UINT kBladeTips = 2862;
constexpr UINT kGuidancePoints = 2861;
constexpr UINT kGuidancePointsText = 2856;
constexpr UINT kBladeTipsText = 2858;

// The list of the two choices, which shows the description of the selected one beside it.
class CMappingList : public UI::CFreeListBoxEntry {
 public:
  // The start item is read through the parameter, because the member is not set until the base
  // class has been built.
  CMappingList(std::vector<UINT> items, bool* betweenPoints)
      : CFreeListBoxEntry(
            CCoverageOptionsDialog::kList, items, static_cast<int>(items[*betweenPoints ? 1 : 0]), true, true, nullptr,
            [this](int index) {
              // A negative index is no selection and leaves the last choice standing.
              if (index < 0) return;
              *m_pBetweenPoints = index == 1;
              ShowDescription();
            },
            [](int) {}),
        m_pBetweenPoints(betweenPoints) {}

  void Initialise(CWnd* dialog) override {
    CFreeListBoxEntry::Initialise(dialog);
    m_hDialog = dialog->m_hWnd;
    ShowDescription();
  }
  // OK: the choice is stored and announced whether or not it changed.
  void Apply() override {
    WriteBool(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints, *m_pBetweenPoints);
    PublishConfigurationChange(21, 0);
  }
  // Compares with the stored setting, so going back to the first choice counts as no change.
  bool HasChanged() override {
    return *m_pBetweenPoints != ReadBool(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints);
  }

 private:
  void ShowDescription() const {
    const std::string text =
        *m_pBetweenPoints ? LoadResourceString(kGuidancePointsText) : LoadBrandedString(kBladeTipsText);
    if (text.empty() || !m_hDialog) return;  // a brand without its own text keeps the one shown
    ::SetWindowText(::GetDlgItem(m_hDialog, CCoverageOptionsDialog::kDescription), text.c_str());
  }

  bool* m_pBetweenPoints;
  HWND m_hDialog = nullptr;
};

}  // namespace

CCoverageOptionsDialog::CCoverageOptionsDialog()
    : CStandaloneDialog(kDialogId),
      m_bBetweenPoints(ReadBool(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints)) {
  // The order of the items is what the selection index relies on.
  auto list = std::make_unique<CMappingList>(std::vector<UINT>{GetBrandStringId(kBladeTips), kGuidancePoints},
                                             &m_bBetweenPoints);
  // The pointer is taken before the move, which hands the entry over to the dialog.
  m_pList = list.get();
  AddEntry(std::move(list));
}

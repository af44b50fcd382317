/*
 * Puts together a dialog of caption, floating page and list in which the list leads: one of its
 * callbacks shows the selected index on the page, the other writes an index to the store. That
 * index is the stored value itself, so the method and description ids must keep the same order,
 * and a further method belongs at the end. The dialog keeps plain pointers to entries whose
 * ownership it hands on through AddEntry.
 */
#include "Kelvor/wizard/GradeControlMethodDialog.h"

#include <memory>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "devices/valves/K7W3SoftwareID.h"

namespace {

constexpr char kStoreKey[] = "Machine.GradeControlMethod";

// The list entry that also shows its selection on the floating page, from the first paint on.
class CMethodList : public UI::CFreeListBoxEntry {
 public:
  CMethodList(std::vector<UINT> itemIds, int initialId, UI::CImageCaptionFloatingPage* page)
      : CFreeListBoxEntry(
            CGradeControlMethodDialog::kList, std::move(itemIds), initialId, true, true, nullptr,
            [page](int index) { page->ShowIndex(index); }, [](int index) { WriteStoreInt(kStoreKey, index); }),
        m_pPage(page) {}

  void Initialise(CWnd* dialog) override {
    CFreeListBoxEntry::Initialise(dialog);
    // Read after the base call, when the list box has its start selection; with nothing selected
    // the page gets index -1.
    m_pPage->ShowIndex(GetListBox().GetCurSel());
  }

 private:
  UI::CImageCaptionFloatingPage* m_pPage;
};

}  // namespace

bool HasK7W3DozerFeature() {
  // Until an identification has arrived the pointer is null, which counts as no dozer feature.
  const std::shared_ptr<const CK7W3SoftwareID> id = KeepLatestMessage::GetLatest<CK7W3SoftwareID>::Get(0);
  return id && id->IsGP_UI();
}

CGradeControlMethodDialog::CGradeControlMethodDialog(bool dozerFeature) : CStandaloneDialog(kDialogId) {
  std::vector<UINT> methods{5263};
  std::vector<UINT> descriptions{5266};
  if (dozerFeature) {
    methods.push_back(5264);
    descriptions.push_back(5267);
  }
  // The stored value is the list index; a value outside the list starts with nothing selected.
  const int stored = ReadStoreInt(kStoreKey);
  // With one method offered a stored 1 is outside the list (1 < 1 fails) and gives kNoItem; with
  // two it gives 5264.
  const int initialId = stored >= 0 && static_cast<size_t>(stored) < methods.size()
                            ? static_cast<int>(methods[static_cast<size_t>(stored)])
                            : UI::CFreeListBoxEntry::kNoItem;
  auto page = std::make_unique<UI::CImageCaptionFloatingPage>(kPicture, kPagePicture, methods, descriptions);
  m_pPage = page.get();
  auto list = std::make_unique<CMethodList>(methods, initialId, m_pPage);
  m_pList = list.get();
  AddEntry(std::make_unique<UI::CSetCaption>(kCaption)).AddEntry(std::move(page)).AddEntry(std::move(list));
}

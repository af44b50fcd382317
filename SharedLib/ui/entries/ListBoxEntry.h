#pragma once
// A list box entry bound to one integer setting: the list offers fixed items, each a text (a
// string resource) with the value it stands for; opening selects the item of the stored value,
// and Apply writes the selected item's value back when it differs from the value read at
// opening. The setting is reached through a policy, so the toolkit needs no settings store:
//
//   struct Policy {
//     // The stored value; false (and the value untouched) when the setting does not exist.
//     static bool Read(TRegistry* registry, const TEntryID& id, int* value);
//     static void Write(TRegistry* registry, const TEntryID& id, int value);
//   };
//
// A setting that does not exist reads as 0 and is not written. UI thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/ui/controls/ModifiedListBox.h"
#include "SharedLib/ui/entries/Entry.h"

namespace UI {

// What the list does without knowing the setting.
class CListBoxEntryBase : public CEntry {
 public:
  // items: (string resource id, value) in list order.
  CListBoxEntryBase(int controlId, const std::vector<std::pair<UINT, int>>& items,
                    std::shared_ptr<CSomethingChanged> changed);

  void DoDataExchange(CDataExchange* exchange) override;
  // Fills the list and selects the item of the stored value (none when no item has it).
  void Initialise(CWnd* dialog) override;
  // An item is selected and its value is not the one read at opening.
  bool HasChanged() override;
  void Apply() override;
  void Show(bool show) override;

  CModifiedListBox& GetListBox() { return m_listBox; }
  // The value read at opening (0 for a setting that does not exist).
  int GetValueRead() const { return m_nValueRead; }

 protected:
  virtual bool ReadValue(int* value) = 0;
  virtual void WriteValue(int value) = 0;

 private:
  bool GetSelectedValue(int* value) const;

  int m_nControlId;
  CModifiedListBox m_listBox;
  std::vector<std::pair<std::string, int>> m_items;
  int m_nValueRead = 0;
  bool m_bFound = false;
};

template <class TRegistry, class TEntryID, class TPolicy>
class CListBoxEntry : public CListBoxEntryBase {
 public:
  // registry may be null: the setting then reads as 0 and is not written.
  CListBoxEntry(int controlId, const std::vector<std::pair<UINT, int>>& items, TRegistry* registry,
                const TEntryID& entryId, std::shared_ptr<CSomethingChanged> changed = nullptr)
      : CListBoxEntryBase(controlId, items, std::move(changed)), m_pRegistry(registry), m_entryId(entryId) {}

 protected:
  bool ReadValue(int* value) override { return TPolicy::Read(m_pRegistry, m_entryId, value); }
  void WriteValue(int value) override { TPolicy::Write(m_pRegistry, m_entryId, value); }

 private:
  TRegistry* m_pRegistry;
  TEntryID m_entryId;
};

}  // namespace UI

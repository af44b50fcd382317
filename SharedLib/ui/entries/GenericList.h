#pragma once
// An entry that puts a CCustomList of setting items into an entry dialog. Each item shows a
// label and a value; Left and Right step the value between the setting's limits, and on OK every
// changed value is written in one change set, which becomes one store revision. Nothing is
// written before OK.
//
// The dialog building the list creates the items and hands them over with AddItem; the list owns
// them, and each setting item owns its setting object, which the entry releases before the list
// deletes the items. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/controls/CustomList.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SettingsChangeSet.h"
#include "host/mfc/Wnd.h"

namespace UI {

class CGenericListDrawnItem : public CCustomListItem {
 public:
  static constexpr int kHeading = 0;  // not selectable
  static constexpr int kStepped = 1;  // stepped with Left and Right
  static constexpr int kTyped = 2;    // typed into the generic list's edit control
  // The arrow strip: image 0 points left, image 1 right, each 9 pixels wide.
  static constexpr UINT kArrowBitmap = 20685;
  static constexpr int kArrowWidth = 9;

  // label: a string resource.
  CGenericListDrawnItem(int kind, int valueType, UINT label);

  int GetHeight() override { return GetCustomListRowHeight(); }
  void Draw(HDC dc, const CRect& item, const CRect& clip) override;
  bool RefreshRect(const CRect&) override { return false; }
  bool OnMouse(const CRect&, int, int, UINT) override { return false; }
  bool IsSelected() override { return m_bSelected; }
  bool IsSelectable() override { return m_nKind != kHeading; }
  void SetSelected(bool selected) override { m_bSelected = selected; }
  std::string GetText() override { return m_strLabel + ":" + m_strValue; }
  // Left decrements, Right increments; either rewrites the value text and answers true, also when
  // the step was refused.
  bool OnKey(UINT virtualKey) override;

  virtual bool HasChanged() { return false; }
  // Writes the item's value into the change set; true when it wrote.
  virtual bool Apply(CSettingsChangeSet& /*changeSet*/) { return true; }
  virtual void ReleaseSetting() {}
  // Shows the controls this kind of item is edited with; the base hides all three.
  virtual void ShowEditControls(CWnd* firstStatic, CQM_Edit* edit, CWnd* secondStatic);
  // Takes the typed text; false keeps the dialog open.
  virtual bool CommitEdit(CQM_Edit* /*edit*/, bool /*flag*/) { return true; }
  virtual std::string FormatValue() { return m_strValue; }
  virtual void Decrement() {}
  virtual void Increment() {}
  virtual bool CanDecrement() { return true; }
  virtual bool CanIncrement() { return true; }

  int GetKind() const { return m_nKind; }
  int GetValueType() const { return m_nValueType; }
  int GetIndex() const { return m_nIndex; }
  void SetIndex(int index) { m_nIndex = index; }
  const std::string& GetValueText() const { return m_strValue; }

 protected:
  int m_nIndex = 0;
  int m_nKind;
  int m_nValueType;
  std::string m_strLabel;
  std::string m_strValue;
  bool m_bSelected = false;
  CQM_ImageList m_arrows;
  bool m_bArrowsLoaded = false;
};

// An integer setting stepped by 1 between its limits; without a setting the item is a heading.
class CGenericListIntSettingItem : public CGenericListDrawnItem {
 public:
  CGenericListIntSettingItem(UINT label, std::unique_ptr<CSettingObjectBase<int>> setting);

  bool HasChanged() override { return m_nCurrent != m_nStart; }
  bool Apply(CSettingsChangeSet& changeSet) override;
  void ReleaseSetting() override { m_pSetting.reset(); }
  std::string FormatValue() override;
  void Decrement() override;
  void Increment() override;
  bool CanDecrement() override;
  bool CanIncrement() override;

  int GetValue() const { return m_nCurrent; }

 protected:
  std::unique_ptr<CSettingObjectBase<int>> m_pSetting;
  int m_nCurrent;
  int m_nStart;
};

// The UTC time of day a time-zone text shows the local time for.
using UtcClock = std::function<SYSTEMTIME()>;

// A real setting stepped by a fixed step, kept 0.01 inside its limits. Value type 5 is a time
// zone (hours from UTC); every other type shows "invalid setting type" but steps and applies all
// the same.
class CGenericListDoubleSettingIncrementalItem : public CGenericListDrawnItem {
 public:
  static constexpr int kTimeZone = 5;

  CGenericListDoubleSettingIncrementalItem(int valueType, UINT label,
                                           std::unique_ptr<CSettingObjectBase<double>> setting, double step);

  bool HasChanged() override { return m_dCurrent != m_dStart; }
  bool Apply(CSettingsChangeSet& changeSet) override;
  void ReleaseSetting() override { m_pSetting.reset(); }
  std::string FormatValue() override;
  void Decrement() override;
  void Increment() override;
  bool CanDecrement() override;
  bool CanIncrement() override;

  double GetValue() const { return m_dCurrent; }
  // Replaces the system clock (tests) and rewrites the value text.
  void SetClock(UtcClock clock);

 protected:
  std::unique_ptr<CSettingObjectBase<double>> m_pSetting;
  double m_dCurrent;
  double m_dStart;
  double m_dStep;
  UtcClock m_clock;
};

// "+05:30 (01:30)": the offset from UTC in hours and the local time at the UTC time of day.
std::string FormatTimeZoneText(double offsetHours, int utcHour, int utcMinute);

class CGenericList : public CEntry {
 public:
  // Control identifiers; 0 when the dialog has no such control.
  CGenericList(UINT listId, UINT editId, UINT firstStaticId, UINT secondStaticId);
  ~CGenericList() override;

  // Takes the item and gives it its position as index.
  void AddItem(std::unique_ptr<CGenericListDrawnItem> item);
  // For tests: the program's lists make their items and add them with AddItem.
  void AddDoubleSettingItem(UINT label, std::unique_ptr<CSettingObjectBase<double>> setting, int valueType,
                            double step);

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool CanProceed() override { return CommitEdit(false); }
  bool HasChanged() override;
  // Every item writes into one change set, which commits as one revision when it ends here.
  void Apply() override;

  CCustomList& GetList() { return m_list; }
  CGenericListDrawnItem* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)); }
  int GetItemCount() const { return static_cast<int>(m_items.size()); }

 private:
  CGenericListDrawnItem* SelectedItem();
  bool CommitEdit(bool flag);
  void ShowEditControls();

  CCustomList m_list{RGB(255, 255, 255)};
  CQM_Edit m_edit;
  CWnd m_firstStatic;
  CWnd m_secondStatic;
  std::vector<CGenericListDrawnItem*> m_items;  // owned by the list, in the list's order
  UINT m_nListId;
  UINT m_nEditId;
  UINT m_nFirstStaticId;
  UINT m_nSecondStaticId;
};

}  // namespace UI

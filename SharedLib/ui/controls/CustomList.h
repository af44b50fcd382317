#pragma once
// An owner-drawn list in a window of the class "CustomList" (dialog templates place such windows
// as custom controls). Its items are objects of classes derived from CCustomListItem, each with
// its own height and drawing. The list keeps its own vertical scroll bar, moves the selection
// with Up and Down over selectable items only, hands every key to the selected item and mouse
// clicks to the item under the pointer. It repaints without erasing and draws only the items that
// meet the update rectangle, clipped to the item area (the client area less the scroll bar while
// it shows, 2 pixels in on every side).
//
// The list lives as a member of its owner and owns its items; its window comes from the template
// and is bound by Attach. The scroll requests it posts to itself run later on the same thread.

#include <memory>
#include <string>
#include <vector>

#include "host/mfc/Wnd.h"

class CCustomListItem {
 public:
  virtual ~CCustomListItem() = default;
  // The height of the item's row in pixels.
  virtual int GetHeight() = 0;
  virtual void Draw(HDC dc, const CRect& item, const CRect& clip) = 0;
  // True when the row must be repainted after a mouse event.
  virtual bool RefreshRect(const CRect& item) = 0;
  // True when the event changed something.
  virtual bool OnMouse(const CRect& item, int x, int y, UINT message) = 0;
  virtual bool IsSelected() = 0;
  // Headings answer false.
  virtual bool IsSelectable() = 0;
  virtual void SetSelected(bool selected) = 0;
  // The text of the item in the screen description.
  virtual std::string GetText() = 0;
  // The order of Sort.
  virtual bool LessThan(CCustomListItem* /*other*/) { return false; }
  // True when the item changed and must be redrawn.
  virtual bool OnKey(UINT /*virtualKey*/) { return false; }
};

// Registers the "CustomList" window class; a repeated registration fails without effect.
BOOL RegisterCustomListWindowClass();

class CCustomList {
 public:
  explicit CCustomList(COLORREF background);
  ~CCustomList();
  CCustomList(const CCustomList&) = delete;
  CCustomList& operator=(const CCustomList&) = delete;

  // Binds the list to its window and creates the scroll bar (hidden until the items need it).
  void Attach(HWND window);
  // Takes the item; returns its index.
  int AddItem(std::unique_ptr<CCustomListItem> item);
  // Reorders by LessThan; items that compare equal may change places.
  void Sort();
  // The first item at or after *index that is selected, with *index set to it; null when none.
  CCustomListItem* FindSelectedItem(int* index);
  // Invalidates the item's rectangle of the last layout, without erasing.
  void InvalidateItem(int index);
  // Scrolls so that the item is at the top.
  void SetFirstVisible(int index);
  // Nothing when the item is fully visible; an item below comes to the bottom, one above to the
  // top.
  void EnsureVisible(int index);
  void UpdateScrollBar();
  // Scrolls so that 10 pixels stay blank below the last item; a list that fits goes to the top.
  void ScrollToEnd();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  int GetItemCount() const { return static_cast<int>(m_entries.size()); }
  CCustomListItem* GetItem(int index) const { return m_entries.at(static_cast<size_t>(index)).m_pItem.get(); }
  bool IsFullyVisible(int index) const { return m_entries.at(static_cast<size_t>(index)).m_bFullyVisible; }
  CRect GetItemRect(int index) const { return m_entries.at(static_cast<size_t>(index)).m_rcItem; }
  int GetScrollPosition() const { return m_nScrollPosition; }
  int GetFirstDrawn() const { return m_nFirstDrawn; }
  int GetTotalHeight() const { return m_nTotalHeight; }
  HWND GetWindow() const { return m_hWnd; }
  HWND GetScrollBar() const { return m_hScrollBar; }
  // The client area less the scroll bar while it shows, 2 pixels in on every side.
  CRect GetItemArea() const;

 private:
  struct CEntry {
    std::unique_ptr<CCustomListItem> m_pItem;
    bool m_bFullyVisible = false;
    CRect m_rcItem;
  };

  int HeightsBefore(int index) const;
  // Lays the items out from the first drawn one; calls visit(index, rectangle) for each laid out
  // until it answers false.
  template <typename Visit>
  void Layout(const CRect& area, Visit visit);
  void OnPaint();
  void OnKeyDown(UINT key);
  void OnVScroll(WORD request, WORD thumb);
  void OnMouse(UINT message, LPARAM lParam);
  void Describe(std::string* className, std::string* content);
  void ScrollToTop();

  HWND m_hWnd = nullptr;
  HWND m_hScrollBar = nullptr;
  std::vector<CEntry> m_entries;
  int m_nTotalHeight = 0;
  int m_nScrollPosition = 0;
  int m_nFirstDrawn = 0;
  int m_nFirstDrawnOffset = 0;  // pixels from the top of the first item to the first drawn one
  HBRUSH m_hBackground;
};

// The two-column rows of the lists: a heading (kind 0) with its etched rule, or a label with its
// value from left + width x valueTenths / 10. Font 2 of the shared font table; selected rows in
// the highlight colours. Returns the value text's rectangle (empty for a heading).
CRect DrawCustomListRow(HDC dc, const CRect& rect, bool selected, bool heading, const std::string& label,
                        const std::string& value, int valueTenths);
// The height of font 2 of the shared font table on the screen, + 3.
int GetCustomListRowHeight();

// A two-column row (label and value, or a heading) for the mast measurement wizard; the owner
// keeps a value with it that the item never uses.
class CCustomListMastPositionsItem : public CCustomListItem {
 public:
  static constexpr int kHeading = 0;
  static constexpr int kValueAt60 = 1;  // value column at 60 % of the width
  static constexpr int kValueAt80 = 2;  // at 80 %

  CCustomListMastPositionsItem(int kind, std::string label, std::string value, DWORD ownerValue);

  int GetHeight() override { return GetCustomListRowHeight(); }
  void Draw(HDC dc, const CRect& item, const CRect& clip) override;
  bool RefreshRect(const CRect&) override { return false; }
  bool OnMouse(const CRect&, int, int, UINT) override { return false; }
  bool IsSelected() override { return m_bSelected; }
  bool IsSelectable() override { return m_nKind != kHeading; }
  void SetSelected(bool selected) override { m_bSelected = selected; }
  std::string GetText() override { return m_strLabel + ":" + m_strValue; }

  void SetValueText(std::string value) { m_strValue = std::move(value); }
  DWORD GetOwnerValue() const { return m_dwOwnerValue; }

 private:
  int m_nKind;
  std::string m_strLabel;
  std::string m_strValue;
  bool m_bSelected = false;
  DWORD m_dwOwnerValue;
};

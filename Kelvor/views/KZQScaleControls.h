#pragma once
// The compaction colour scale's window parts that the proofing summary and the colour scale
// dialog share: the legend of the five colour bands, and the panel of the four boundary edits
// that sit between the legend's boxes. UI thread only.

#include <memory>
#include <vector>

#include "SharedLib/ui/Edit.h"
#include "host/mfc/Ctrls.h"

// The five colour boxes of the bands, top band first, with a line under the first.
class CKZQLegend : public CStatic {
 public:
  static constexpr int kBands = 5;
  static constexpr int kRowPitch = 32;  // pixels, scaled down the screen

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CKZQThresholdEdits;

// A boundary edit: Tab moves the focus on to the next edit of its panel, after the last one to
// the first, and is then handled as an edit handles it.
class CStepToNextEdit : public CQM_Edit {
 public:
  explicit CStepToNextEdit(CKZQThresholdEdits& owner) : m_owner(owner) {}
  UINT OnGetDlgCode() override;
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

 private:
  CKZQThresholdEdits& m_owner;
};

// The panel of the four boundary edits, one under the other, each followed by "%"; it owns the
// edits and their labels.
class CKZQThresholdEdits : public CStatic {
 public:
  static constexpr int kEditCount = 4;
  static constexpr UINT kFirstEditId = 10;
  static constexpr UINT kPercentText = 20403;

  ~CKZQThresholdEdits() override;
  // Builds the four edits and their labels; nothing when they exist or the panel has no window.
  void CreateEdits();
  // The edit of boundary 0 to 3; null before CreateEdits or outside the range.
  CQM_Edit* GetEdit(int index) const;
  // Moves the focus from the edit to the next one (after the last, to the first).
  void FocusNext(const CWnd* from);

 private:
  std::vector<std::unique_ptr<CStepToNextEdit>> m_edits;
  std::vector<std::unique_ptr<CStatic>> m_labels;
};

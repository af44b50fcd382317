#pragma once
// Edit fields that hold a whole number within a range, operated with the arrow keys and the
// keypad's digit keys and never showing a text cursor or a selection. Up and Right step up, Left
// and Down step down, by the key's repeat count; with wrap on, stepping past one end continues at
// the other. Digits typed within one second of the last one extend the number; a digit that would
// take it past the maximum starts a new number. The labelled forms show a text for each value.
//
// Every control here answers the screen description (window message 0x8114: wParam a
// std::string* for the class name, lParam a std::string* for the content).

#include <cstdint>
#include <map>
#include <string>

#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/Edit.h"

class CEnumEdit : public CQM_Edit {
 public:
  CEnumEdit(int minimum, int maximum, int value);

  // False (nothing changes) when n is below the minimum.
  bool SetMaximum(int n);
  // False (nothing changes) when n is above the maximum.
  bool SetMinimum(int n);
  // False (nothing changes) when n is the value already or outside minimum..maximum.
  bool SetValue(int n);
  int GetMaximum() const { return m_nMaximum; }
  int GetMinimum() const { return m_nMinimum; }

  virtual int GetValue() { return m_nValue; }
  virtual void Describe(std::string* className, std::string* content);
  virtual void Increment(int steps);
  virtual void Decrement(int steps);
  virtual void TypeDigit(int digit, int repeatCount);
  virtual void ShowValue();

  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The value shows as soon as the control has its window.
  void PreSubclassWindow() override;

  bool m_bChangedByKey = false;  // an arrow key changed the value
  bool m_bWrap = false;

 protected:
  // Shows the text with the caret after it and nothing selected.
  void ShowText(const std::string& text);

  int m_nValue;
  int m_nMaximum;
  int m_nMinimum;
  DWORD m_dwLastDigitTick = 0;  // program tick (ms) of the last digit typed
};

// Shows the text of a string resource for each value (a value not in the map keeps the text).
class CLabelledEnumEdit : public CEnumEdit {
 public:
  using CEnumEdit::CEnumEdit;
  void SetLabels(const std::map<uint8_t, UINT>& labels);
  void Describe(std::string* className, std::string* content) override;
  void ShowValue() override;

 private:
  std::map<uint8_t, UINT> m_labels;
};

// Shows a label text for each value (a value not in the map keeps the text).
class CCStringLabelledEnumEdit : public CEnumEdit {
 public:
  using CEnumEdit::CEnumEdit;
  void SetLabels(const std::map<uint8_t, std::string>& labels);
  void Describe(std::string* className, std::string* content) override;
  void ShowValue() override;

 private:
  std::map<uint8_t, std::string> m_labels;
};

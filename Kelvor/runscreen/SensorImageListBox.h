#pragma once
// A tree control used as a flat list of devices, each item drawn with a picture of the device's
// position marks and, when checkable, a check box that switches the device on and off. The display
// manager also uses one, without a window, to build the pictures of the 2D sensor combinations.
//
// A device key: kind in bits 16 and up, second position in bits 8 to 15, first position in bits
// 0 to 7. The place of a key in the order of adding is its picture number p: 2p (normal) and
// 2p + 1 (selected), or when checkable 4p, 4p + 1 (unchecked) and 4p + 2, 4p + 3 (checked).

#include <map>
#include <memory>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "host/mfc/Ctrls.h"

// The pictures and the keys they stand for, kept by the display manager and lent to dialogs.
struct SensorImageSet {
  CQM_ImageList m_images;
  std::vector<DWORD> m_keys;
  std::map<DWORD, int> m_index;
};

// Unpacks a method code (a key of the vertical guidance method pictures): the method from bits 16
// and up (11 when not below 20), the left source from bits 0 to 7 and the right one from bits 8
// to 15 (0 when above 4). False when a field was out of range, and for method 9 (independent
// lifts) unless both sources are set.
bool DecodeVerticalGuidanceMethodCode(DWORD code, int* method, int* left, int* right);

// The operator's device selection (the preferences keep it): which devices are switched on.
class CSensorDeviceSelection {
 public:
  virtual ~CSensorDeviceSelection() = default;
  virtual bool IsDeviceEnabled(int kind, int first, int second) const = 0;
  virtual void SetDeviceEnabled(int kind, int first, int second, bool enabled) = 0;
};

class CSensorImageListBox : public CTreeCtrl {
 public:
  explicit CSensorImageListBox(bool checkable) : m_bCheckable(checkable) {}

  static DWORD MakeKey(int kind, int first, int second) {
    return (static_cast<DWORD>(kind) << 16) | (static_cast<DWORD>(second & 0xFF) << 8) |
           static_cast<DWORD>(first & 0xFF);
  }
  void AddSensor(int first, int second, int kind);
  // Composes every picture into the target list; nothing without a key or without the strips.
  void BuildImages(CImageList* target);
  int GetImageIndex(int kind, int first, int second, bool checked) const;
  // The image pair after a toggle (checkable lists only): unchecked 4p, 4p + 1 <-> 4p + 2, 4p + 3.
  bool ToggleImages(int* image, int* selected) const;
  bool IsImageChecked(int image) const { return m_bCheckable && (image % 4 == 2 || image % 4 == 3); }

  // The list's window items. InsertDevice appends a top-level item with the string's text (none
  // for id 0), the device's picture (checked when the selection has it on; on without a
  // selection) and its key as item data.
  HTREEITEM InsertDevice(UINT stringId, int kind, int first, int second, const CSensorDeviceSelection* selection);
  // Checkable lists: flips the item between its unchecked and checked pictures; false otherwise.
  bool ToggleItem(HTREEITEM item);
  bool IsItemChecked(HTREEITEM item) const;
  // Each top-level item's check becomes its device's state in the selection.
  void StoreChecks(CSensorDeviceSelection* selection) const;
  // The method and the two sources of an item of the tree (the decoder's answer is not kept).
  int GetItemMethod(HTREEITEM item, int* left, int* right) const;
  void ExportImageSet(SensorImageSet* set) const;
  bool ImportImageSet(const SensorImageSet* set);

  bool IsCheckable() const { return m_bCheckable; }
  const std::vector<DWORD>& GetKeys() const { return m_keys; }

 private:
  bool m_bCheckable;
  std::vector<DWORD> m_keys;
  std::map<DWORD, int> m_index;
};

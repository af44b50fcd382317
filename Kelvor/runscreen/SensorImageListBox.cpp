/*
 * Numbers sensor devices by the order in which they are added and uses that number to tie a tree
 * item to its pictures. AddSensor fills the key list and its index, BuildImages composes the
 * pictures in that same order, and GetImageIndex turns a key back into a picture index for
 * InsertDevice. Keys therefore have to be added before pictures are built or items inserted. An
 * item's check is kept in its image index, which ToggleItem changes and StoreChecks reads back
 * into the selection.
 */
#include "Kelvor/runscreen/SensorImageListBox.h"

#include <string>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/CompositeImageBuilder.h"

namespace {

constexpr UINT kDeviceStrip = 394;
constexpr UINT kCheckStrip = 20280;

// The device strip's cell for a position code.
int PositionImage(int code) {
  switch (code) {
    case 1: return 0;
    case 3: return 5;
    case 4: return 6;
    default: return -1;
  }
}

}  // namespace

void CSensorImageListBox::AddSensor(int first, int second, int kind) {
  const DWORD key = MakeKey(kind, first, second);
  // A repeated key keeps its first number, so m_keys and m_index stay in step and no picture is
  // composed twice.
  if (m_index.count(key)) return;
  m_index[key] = static_cast<int>(m_keys.size());
  m_keys.push_back(key);
}

int CSensorImageListBox::GetImageIndex(int kind, int first, int second, bool checked) const {
  const auto found = m_index.find(MakeKey(kind, first, second));
  // An unknown key gets 0, which is also the first device's picture, so the caller can't tell the
  // two apart.
  if (found == m_index.end()) return 0;
  return m_bCheckable ? 4 * found->second + (checked ? 2 : 0) : 2 * found->second;
}

bool CSensorImageListBox::ToggleImages(int* image, int* selected) const {
  if (!m_bCheckable) return false;
  // Rounds down to the first of the device's four pictures: 7 gives base 4, counts as checked, and
  // becomes 4 with 5 as its selected picture.
  const int base = *image - *image % 4;
  const bool checked = IsImageChecked(*image);
  *image = base + (checked ? 0 : 2);
  *selected = *image + 1;
  return true;
}

HTREEITEM CSensorImageListBox::InsertDevice(UINT stringId, int kind, int first, int second,
                                            const CSensorDeviceSelection* selection) {
  const std::string text = stringId ? LoadResourceString(stringId) : std::string();
  const bool checked = !selection || selection->IsDeviceEnabled(kind, first, second);
  const int image = GetImageIndex(kind, first, second, checked);
  HTREEITEM item = InsertItem(text.c_str(), image, image + 1, TVI_ROOT, TVI_LAST);
  if (item) SetItemData(item, MakeKey(kind, first, second));
  return item;
}

bool CSensorImageListBox::ToggleItem(HTREEITEM item) {
  int image = 0, selected = 0;
  if (!m_bCheckable || !item || !GetItemImage(item, image, selected)) return false;
  ToggleImages(&image, &selected);
  return SetItemImage(item, image, selected) != FALSE;
}

bool CSensorImageListBox::IsItemChecked(HTREEITEM item) const {
  int image = 0, selected = 0;
  return item && GetItemImage(item, image, selected) && IsImageChecked(image);
}

void CSensorImageListBox::StoreChecks(CSensorDeviceSelection* selection) const {
  if (!selection) return;
  // Without check boxes IsItemChecked is false for each item, so every listed device would be
  // stored as off.
  for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item)) {
    const auto key = static_cast<DWORD>(GetItemData(item));
    // Takes the key apart as MakeKey packed it: 0x00090403 is kind 9, first 3, second 4.
    selection->SetDeviceEnabled(static_cast<int>(key >> 16), static_cast<int>(key & 0xFF),
                                static_cast<int>((key >> 8) & 0xFF), IsItemChecked(item));
  }
}

void CSensorImageListBox::BuildImages(CImageList* target) {
  if (m_keys.empty() || !target) return;
  CQM_ImageList devices;
  CQM_ImageList checks;
  const int width = static_cast<int>(GetDisplayImageWidth(MapDisplayResourceId(kDeviceStrip), 16));
  if (!devices.Load(MapDisplayResourceId(kDeviceStrip), width, 1, RGB(255, 255, 255))) return;
  if (m_bCheckable && !checks.Load(MapDisplayResourceId(kCheckStrip),
                                   static_cast<int>(GetDisplayImageWidth(MapDisplayResourceId(kCheckStrip), 16)), 1,
                                   RGB(255, 255, 255)))
    return;
  const int height = static_cast<int>(GetDisplayImageHeight(MapDisplayResourceId(kDeviceStrip), 16)) + 2;
  const int first = m_bCheckable ? 1 : 0;
  CCompositeImageBuilder builder(target, height, first + 4, RGB(255, 255, 255));
  if (m_bCheckable) builder.SetColumn(0, &checks, 0);
  for (int column = 0; column < 4; ++column) builder.SetColumn(first + column, &devices, 0);
  if (!builder.Prepare()) return;
  // The nesting must match GetImageIndex: key, then check state, then selection. In a checkable
  // list key number 1 thus adds composites 4 to 7, in a plain one 2 and 3.
  for (DWORD key : m_keys) {
    const int a = PositionImage(static_cast<int>(key & 0xFF));
    const int b = PositionImage(static_cast<int>((key >> 8) & 0xFF));
    const int k = (key >> 16) == 10 ? 16 : -1;
    for (int checked = 0; checked < (m_bCheckable ? 2 : 1); ++checked)
      for (bool selected : {false, true}) {
        if (m_bCheckable) builder.DrawColumn(0, checked ? 2 : 0, selected);
        builder.DrawColumn(first, -1, selected);
        builder.DrawColumn(first + 1, a, selected);
        builder.DrawColumn(first + 2, k, selected);
        builder.DrawColumn(first + 3, b, selected);
        builder.AddComposite();
      }
  }
}

bool DecodeVerticalGuidanceMethodCode(DWORD code, int* method, int* left, int* right) {
  constexpr DWORD kMethods = 20;
  constexpr DWORD kLastSource = 4;
  constexpr int kOutOfRangeMethod = 11;
  constexpr int kIndependentLifts = 9;
  // The fields are unsigned, so one upper bound is enough for each. 0x00140201 splits into method
  // 20, right 2 and left 1, and yields 11, 1, 2 and false.
  const DWORD m = code >> 16, r = (code >> 8) & 0xFF, l = code & 0xFF;
  *method = m < kMethods ? static_cast<int>(m) : kOutOfRangeMethod;
  *left = l <= kLastSource ? static_cast<int>(l) : 0;
  *right = r <= kLastSource ? static_cast<int>(r) : 0;
  const bool inRange = m < kMethods && l <= kLastSource && r <= kLastSource;
  return inRange && (*method != kIndependentLifts || (*left != 0 && *right != 0));
}

int CSensorImageListBox::GetItemMethod(HTREEITEM item, int* left, int* right) const {
  int method = 0;
  DecodeVerticalGuidanceMethodCode(static_cast<DWORD>(GetItemData(item)), &method, left, right);
  return method;
}

void CSensorImageListBox::ExportImageSet(SensorImageSet* set) const {
  if (!set) return;
  // Copies the numbering but not m_images or the checkable flag. Number 1 means picture 4 in a
  // checkable list and 2 in a plain one, so both sides need the same setting.
  set->m_keys = m_keys;
  set->m_index = m_index;
}

bool CSensorImageListBox::ImportImageSet(const SensorImageSet* set) {
  if (!set) return false;
  m_keys = set->m_keys;
  m_index = set->m_index;
  return true;
}

/*
 * Checks the picture numbering, the check state of tree items and the packing and decoding of
 * keys. The numbering tests need no window, while the tests that insert items first set up a
 * screen, register the controls and create the list, since items live in the control's window.
 * CFakeDeviceSelection keeps its state in memory, so a test can follow a check from the selection
 * to the item's image and back through StoreChecks.
 */
#include "Kelvor/runscreen/SensorImageListBox.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"

namespace {

TEST(SensorImageListBoxTest, EachDeviceHasItsPicturesByTheOrderOfAdding) {
  CSensorImageListBox plain(false);
  plain.AddSensor(3, 1, 8);
  plain.AddSensor(0, 4, 11);
  plain.AddSensor(3, 1, 8);  // the same device again keeps one picture
  EXPECT_EQ(plain.GetKeys().size(), 2u);
  // The second key added has number 1, and a plain list uses two pictures per key, so 2 * 1 = 2.
  EXPECT_EQ(plain.GetImageIndex(11, 0, 4, false), 2);
  EXPECT_EQ(plain.GetImageIndex(5, 1, 1, false), 0);  // never added

  CSensorImageListBox checkable(true);
  checkable.AddSensor(1, 0, 7);
  checkable.AddSensor(3, 3, 9);
  EXPECT_EQ(checkable.GetImageIndex(9, 3, 3, true), 6);
  int image = 4, selected = 5;
  ASSERT_TRUE(checkable.ToggleImages(&image, &selected));
  EXPECT_EQ(image, 6);
  EXPECT_EQ(selected, 7);
  EXPECT_TRUE(checkable.IsImageChecked(image));
  ASSERT_TRUE(checkable.ToggleImages(&image, &selected));
  EXPECT_EQ(image, 4);
  EXPECT_EQ(selected, 5);
  EXPECT_FALSE(plain.ToggleImages(&image, &selected));

  // Just the numbering travels: the importing list gives the unchecked picture 4 for number 1
  // without an AddSensor of its own.
  SensorImageSet set;
  checkable.ExportImageSet(&set);
  CSensorImageListBox other(true);
  ASSERT_TRUE(other.ImportImageSet(&set));
  EXPECT_EQ(other.GetImageIndex(9, 3, 3, false), 4);
  EXPECT_FALSE(other.ImportImageSet(nullptr));
}

TEST(SensorImageListBoxTest, AListWithoutDevicesBuildsNothing) {
  CSensorImageListBox empty(true);
  CImageList target;
  // BuildImages returns on the empty key list before it touches the target, so no image list is
  // created.
  empty.BuildImages(&target);
  EXPECT_EQ(target.m_hImageList, nullptr);
}

// The selection as a set of the devices switched off.
class CFakeDeviceSelection : public CSensorDeviceSelection {
 public:
  bool IsDeviceEnabled(int kind, int first, int second) const override {
    // A device that was never set counts as switched on.
    return !m_off.count(std::make_tuple(kind, first, second));
  }
  void SetDeviceEnabled(int kind, int first, int second, bool enabled) override {
    if (enabled)
      m_off.erase(std::make_tuple(kind, first, second));
    else
      m_off.insert(std::make_tuple(kind, first, second));
  }
  std::set<std::tuple<int, int, int>> m_off;
};

TEST(SensorImageListBoxTest, DevicesAreCheckedAsTheSelectionHasThemAndTheirChecksGoBack) {
  ui::testing::CToolkitScreen screen(1);
  RegisterStandardControls();
  CSensorImageListBox list(true);
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), screen.GetWindow(), 1));
  list.AddSensor(1, 0, 7);
  list.AddSensor(3, 3, 9);
  CFakeDeviceSelection selection;
  selection.SetDeviceEnabled(9, 3, 3, false);
  HTREEITEM on = list.InsertDevice(0, 7, 1, 0, &selection);
  HTREEITEM off = list.InsertDevice(0, 9, 3, 3, &selection);
  ASSERT_TRUE(on);
  ASSERT_TRUE(off);
  int image = -1, selected = -1;
  ASSERT_TRUE(list.GetItemImage(on, image, selected));
  EXPECT_EQ(image, 2);  // picture 0, checked
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(list.GetItemData(off), CSensorImageListBox::MakeKey(9, 3, 3));
  EXPECT_TRUE(list.IsItemChecked(on));
  EXPECT_FALSE(list.IsItemChecked(off));
  // A toggle of the unchecked item gives 4p + 2 and 4p + 3; a second one goes back.
  ASSERT_TRUE(list.ToggleItem(off));
  ASSERT_TRUE(list.GetItemImage(off, image, selected));
  EXPECT_EQ(image, 6);
  EXPECT_EQ(selected, 7);
  // The first item goes from checked to unchecked and the second was just checked, so the stored
  // state is the reverse of the one at the start.
  ASSERT_TRUE(list.ToggleItem(on));
  list.StoreChecks(&selection);
  EXPECT_EQ(selection.m_off, (std::set<std::tuple<int, int, int>>{{7, 1, 0}}));
  EXPECT_FALSE(list.ToggleItem(nullptr));
  // Without a selection every device is on.
  EXPECT_TRUE(list.IsItemChecked(list.InsertDevice(0, 7, 1, 0, nullptr)));

  CSensorImageListBox plain(false);
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), screen.GetWindow(), 2));
  plain.AddSensor(1, 0, 7);
  // The selection has this device off by now, but a plain list has no unchecked picture to show
  // and no check to toggle.
  HTREEITEM item = plain.InsertDevice(0, 7, 1, 0, &selection);
  EXPECT_FALSE(plain.ToggleItem(item));
  EXPECT_FALSE(plain.IsItemChecked(item));
}

}  // namespace

namespace {

TEST(MethodCodeTest, DecodingUndoesTheKeyAndMendsFieldsOutOfRange) {
  // Runs through all 500 keys with fields in range; 9 of the 25 for method 9 have a zero side and
  // are refused, yet still decode to their own fields.
  for (int method = 0; method < 20; ++method)
    for (int left = 0; left <= 4; ++left)
      for (int right = 0; right <= 4; ++right) {
        int m = -1, l = -1, r = -1;
        const bool valid =
            DecodeVerticalGuidanceMethodCode(CSensorImageListBox::MakeKey(method, left, right), &m, &l, &r);
        EXPECT_EQ(std::tie(m, l, r), std::tie(method, left, right)) << method << " " << left << " " << right;
        EXPECT_EQ(valid, method != 9 || (left != 0 && right != 0)) << method << " " << left << " " << right;
      }
  // One field at a time is out of range: methods 20 and 0xFFFF both become 11, while a source of 5
  // or 0xFF becomes 0 and the other fields are kept.
  const struct {
    DWORD code;
    int method, left, right;
  } cases[] = {
      {CSensorImageListBox::MakeKey(20, 1, 2), 11, 1, 2},
      {0xFFFF0000u, 11, 0, 0},
      {CSensorImageListBox::MakeKey(3, 5, 2), 3, 0, 2},
      {CSensorImageListBox::MakeKey(3, 1, 0xFF), 3, 1, 0},
  };
  for (const auto& c : cases) {
    int m = -1, l = -1, r = -1;
    EXPECT_FALSE(DecodeVerticalGuidanceMethodCode(c.code, &m, &l, &r)) << std::hex << c.code;
    EXPECT_EQ(std::tie(m, l, r), std::tie(c.method, c.left, c.right)) << std::hex << c.code;
  }
}

// The packing cuts the shifted right source to 16 bits and the left source to 8, so that neither
// reaches the method's bits.
TEST(MethodCodeTest, PackingKeepsEachFieldInItsBits) {
  EXPECT_EQ(CSensorImageListBox::MakeKey(10, 3, 3), 0x000A0303u);
  // Each source keeps its low byte, 0xFF, and the method stays 3.
  EXPECT_EQ(CSensorImageListBox::MakeKey(3, 0x1FF, 0x1FF), 0x0003FFFFu);
}

TEST(MethodCodeTest, AnItemGivesItsMethodEvenWhenTheDecoderCallsItIncomplete) {
  ui::testing::CToolkitScreen screen(1);
  RegisterStandardControls();
  CSensorImageListBox list(false);
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), screen.GetWindow(), 1));
  list.AddSensor(3, 0, 9);
  list.AddSensor(4, 4, 25);
  // The right source 0 makes the decoder return false for method 9, but GetItemMethod passes on
  // the three values all the same.
  HTREEITEM oneSided = list.InsertDevice(0, 9, 3, 0, nullptr);
  HTREEITEM outOfRange = list.InsertDevice(0, 25, 4, 4, nullptr);
  int left = -1, right = -1;
  EXPECT_EQ(list.GetItemMethod(oneSided, &left, &right), 9);
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 0);
  // Kind 25 stays in the item data and turns into 11 during decoding.
  EXPECT_EQ(list.GetItemMethod(outOfRange, &left, &right), 11);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 4);
}

}  // namespace

#include "Kelvor/runscreen/SensorImageListBox.h"

#include <gtest/gtest.h>

namespace {

TEST(SensorImageListBoxTest, EachDeviceHasItsPicturesByTheOrderOfAdding) {
  CSensorImageListBox plain(false);
  plain.AddSensor(3, 1, 8);
  plain.AddSensor(0, 4, 11);
  plain.AddSensor(3, 1, 8);  // the same device again keeps one picture
  EXPECT_EQ(plain.GetKeys().size(), 2u);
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
  empty.BuildImages(&target);
  EXPECT_EQ(target.m_hImageList, nullptr);
}

}  // namespace

// The screen description of the toolkit's controls: each answers the description request with
// its class and content, and the describer turns that into the lines support tools read.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/controls/CustomList.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"
#include "SharedLib/ui/controls/PasswordEdit.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/ScreenSnapSaver.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"

namespace {

// One page carries a child control of each kind, with IDs 11 to 18 that reappear in the expected
// lines. Each control is filled first, then its description is compared as exact text, line ends
// included.
TEST(ToolkitControlDescription, EveryControlDescribesItself) {
  ui::testing::CToolkitScreen screen{3};
  host::SetCurrentResourceModule(ui::testing::MakeStringModule({{30001, "On"}}));
  // The list further down is created by its class name, which fails unless the class is registered
  // by then.
  RegisterCustomListWindowClass();
  CWnd page;
  page.CreateEx(0, nullptr, "Page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), nullptr, 0);
  const DWORD child = WS_CHILD | WS_VISIBLE;

  CEnumEdit enumEdit(0, 15, 7);
  enumEdit.Create(child, CRect(10, 10, 100, 30), &page, 11);
  // Value 1 carries label 30001, and the expected line gives that number, not the text "On" it
  // loads.
  CLabelledEnumEdit labelled(0, 1, 1);
  labelled.Create(child, CRect(10, 40, 100, 60), &page, 12);
  labelled.SetLabels({{1, 30001}});
  CCStringLabelledEnumEdit texts(0, 1, 0);
  texts.Create(child, CRect(10, 70, 100, 90), &page, 13);
  texts.SetLabels({{0, "Off"}});
  CIconStatic icon;
  // The percent sign and slash must come through into the description unchanged.
  icon.Create("Slope %grade/", child, CRect(10, 100, 200, 120), &page, 14);
  CQM_PasswordEdit password;
  password.Create(child, CRect(10, 130, 100, 150), &page, 15);
  password.SetWindowText("s3cret");
  CTwoColumnListBox twoColumns;
  twoColumns.Create(child | LBS_USETABSTOPS, CRect(300, 10, 700, 100), &page, 16);
  twoColumns.SetFont(CFont::FromHandle(GetFontSlot(2)));
  // The split of 0.5 and the 10 stand in the expected TCLB* line as 50 and 10.
  twoColumns.SetColumnSplit(0.5, 10);
  twoColumns.AddItem("Mast", "2.000");
  CStatic header;
  header.Create("Name", child, CRect(300, 110, 400, 125), &page, 100);
  CMultipleColumnListBox columns;
  columns.Create(child | LBS_USETABSTOPS, CRect(300, 130, 700, 200), &page, 17);
  // No row is added, so just the MCLB* line is expected.
  columns.AlignColumnsToHeaders({&header}, 8);
  CCustomList list(RGB(255, 255, 255));
  // For a child window the menu argument carries the control ID, here 18; the C++ object is
  // attached to the finished window afterwards.
  const HWND listWindow = CreateWindowEx(0, "CustomList", "", child, 10, 220, 300, 200, page.m_hWnd,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(18)), nullptr, nullptr);
  list.Attach(listWindow);
  list.AddItem(std::make_unique<CCustomListMastPositionsItem>(1, "A", "1", 0));

  const std::pair<HWND, const char*> expected[] = {
      {enumEdit.m_hWnd, "IDC11:EE=\"7\"\n"},
      {labelled.m_hWnd, "IDC12:LEE=30001\n"},
      {texts.m_hWnd, "IDC13:SLEE=\"Off\"\n"},
      {icon.m_hWnd, "IDC14:IS=\"Slope %grade/\"\n"},
      {password.m_hWnd, "IDC15:CQM_PasswordEdit=\"******\"\n"},
      {twoColumns.m_hWnd, "IDC16:TCLB*=50,100,10\nIDC16:TCLB=0,0,\"Mast\"\nIDC16:TCLB=0,1,\"2.000\"\n"},
      {columns.m_hWnd, "IDC17:MCLB*=1,100\n"},
      {listWindow, "CL18=1,A:1\n"},
  };
  for (const auto& [control, lines] : expected) EXPECT_EQ(DescribeControl(control), lines);
  // The password is in no line.
  std::string all;
  // Searches what the controls really answer, so a leak shows up whatever the table above expects.
  for (const auto& [control, lines] : expected) all += DescribeControl(control);
  EXPECT_EQ(all.find("s3cret"), std::string::npos);

  ::DestroyWindow(listWindow);
  // Destroying the page also destroys its remaining child windows, while their C++ objects are
  // still in scope.
  page.DestroyWindow();
  host::SetCurrentResourceModule(nullptr);
  // Drops temporary wrappers such as the one CFont::FromHandle may have made above.
  host::DeleteTempMaps();
}

}  // namespace

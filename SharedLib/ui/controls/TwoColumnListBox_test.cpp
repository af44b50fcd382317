/*
 * Checks both column list boxes with real fonts and windows, reading lines back with their tabs to
 * see where each text was cut. Cuts are verified by measuring the text again instead of comparing
 * with fixed strings, so the tests do not hang on the exact glyph widths of the font. The
 * pixel-to-tab-unit arithmetic needs no window and is tested from a table.
 */
#include "SharedLib/ui/controls/TwoColumnListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

namespace {

class ColumnListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), nullptr, 0);
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    host::DeleteTempMaps();
  }
  void Make(CListBox& box, UINT id = 200) {
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, CRect(20, 60, 420, 300), &m_parent, id));
    // The font is set before any columns are, because tab units and cut widths are computed from
    // it.
    box.SetFont(CFont::FromHandle(GetFontSlot(2)));
  }
  static std::string Line(const CListBox& box, int index) {
    // Sized from the item itself plus a terminator, so long uncut values can be read back whole.
    std::string text(static_cast<size_t>(box.GetTextLen(index)) + 1, '\0');
    box.GetText(index, text.data());
    text.resize(text.size() - 1);
    return text;
  }
  static int Width(HWND box, const std::string& text) {
    HDC dc = ::GetDC(box);
    // The same font slot as in Make; another font would measure something the list box does not
    // draw.
    HGDIOBJ old = SelectObject(dc, GetFontSlot(2));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ::ReleaseDC(box, dc);
    return size.cx;
  }
  static std::pair<std::string, std::string> Describe(CWnd& box) {
    std::string className, content;
    EXPECT_EQ(
        box.SendMessage(WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className), reinterpret_cast<LPARAM>(&content)),
        1);
    return {className, content};
  }
  // The cut keeps the longest start that fits, ending at a whole character.
  static void ExpectLongestFittingStart(HWND box, const std::string& whole, const std::string& cut, int limit) {
    // First the cut must be a true start of the text and fit the limit. It must also be shorter
    // than the whole, since otherwise there is no next character to try.
    ASSERT_EQ(whole.compare(0, cut.size(), cut), 0) << cut;
    EXPECT_LE(Width(box, cut), limit);
    ASSERT_LT(cut.size(), whole.size());
    // Steps over one whole character: if a two-byte ö follows the cut, + 1 lands on its second
    // byte and the loop moves past it. With that character added the text must be too wide, which
    // proves the cut was not made too early.
    size_t next = cut.size() + 1;
    while (next < whole.size() && (static_cast<unsigned char>(whole[next]) & 0xC0) == 0x80) ++next;
    EXPECT_GT(Width(box, whole.substr(0, next)), limit);
  }

  // Declared first, so the screen is set up before the parent window object and torn down after
  // it.
  ui::testing::CToolkitScreen m_screen{3};
  CWnd m_parent;
};

TEST_F(ColumnListBoxTest, TwoColumnsCutTheLabelAtAWholeCharacterAndNeverTheValue) {
  CTwoColumnListBox box;
  Make(box);
  box.SetColumnSplit(0.56, 10);
  EXPECT_EQ(box.GetLeftColumnWidth(), 224 - 10);  // 0.56 x 400 pixels
  EXPECT_EQ(Describe(box), (std::pair<std::string, std::string>{"CTwoColumnListBox", "56,100,10"}));

  // The umlauts take two bytes each in UTF-8, so a cut made by bytes alone could split one.
  const std::string label = "Höhenversatz über dem Schneidenmittelpunkt der Schaufel";
  const std::string value = "a value far longer than any column of this list box could ever show";
  EXPECT_EQ(box.AddItem(label, value), 0);
  const std::string line = Line(box, 0);
  const size_t tab = line.find('\t');
  ASSERT_NE(tab, std::string::npos);
  ExpectLongestFittingStart(box.m_hWnd, label, line.substr(0, tab), box.GetLeftColumnWidth());
  EXPECT_EQ(line.substr(tab + 1), value);

  EXPECT_EQ(box.AddItem("first", "1", 0), 0);  // inserted at the index
  EXPECT_EQ(Line(box, 0), "first\t1");
}

TEST_F(ColumnListBoxTest, MultipleColumnsFollowTheirHeaders) {
  CStatic headers[3];
  // The left edges fall at 20, 170 and 320, so neighbouring headers are 150 pixels apart and a gap
  // of 8 leaves columns of 142.
  for (int i = 0; i < 3; ++i)
    headers[i].Create("", WS_CHILD | WS_VISIBLE, CRect(20 + 150 * i, 40, 160 + 150 * i, 58), &m_parent, 100 + i);
  CMultipleColumnListBox box;
  Make(box);
  box.AlignColumnsToHeaders({&headers[0], &headers[1], &headers[2]}, 8);
  // The description gives the header count first and then their control ids.
  EXPECT_EQ(Describe(box), (std::pair<std::string, std::string>{"CMultipleColumnListBox", "3,100,101,102"}));
  ASSERT_EQ(box.GetTabStops().size(), 2u);
  EXPECT_LT(box.GetTabStops()[0], box.GetTabStops()[1]);  // cumulative
  EXPECT_EQ(box.GetColumnWidths(), (std::vector<int>{142, 142}));

  const std::string wide = "Ünterschiedlich lange Spaltentexte werden geschnitten";
  EXPECT_EQ(box.AddRow({wide, "b", wide}), 0);
  const std::string line = Line(box, 0);
  const size_t tab = line.find('\t');
  ExpectLongestFittingStart(box.m_hWnd, wide, line.substr(0, tab), 142);
  // The wide text is cut in the first column but must come back complete in the last.
  EXPECT_EQ(line.substr(tab), "\tb\t" + wide);  // the last column whole

  // Replacing keeps the count; inserting adds one; missing texts are empty.
  box.AddRow({"x", "y", "z"});
  box.AddRow({"r"}, 0, true);
  EXPECT_EQ(box.GetCount(), 2);
  // Both tabs are written even when the texts are missing, so the number of columns in a line
  // stays constant.
  EXPECT_EQ(Line(box, 0), "r\t\t");
  box.AddRow({"i", "j", "k"}, 1);
  EXPECT_EQ(box.GetCount(), 3);
  EXPECT_EQ(Line(box, 1), "i\tj\tk");
}

TEST_F(ColumnListBoxTest, WithoutHeadersThereAreNoTabStopsAndOneColumn) {
  CMultipleColumnListBox box;
  Make(box);
  box.AlignColumnsToHeaders({}, 8);
  EXPECT_TRUE(box.GetTabStops().empty());
  EXPECT_EQ(Describe(box).second, "0");
  // With no widths stored, the first text is already the last column: it is kept uncut and the
  // second text is dropped.
  EXPECT_EQ(box.AddRow({"only", "ignored"}), 0);
  EXPECT_EQ(Line(box, 0), "only");
  // A row without texts still adds a line, at index 1.
  EXPECT_EQ(box.AddRow({}), 1);
  EXPECT_EQ(Line(box, 1), "");
}

TEST(ColumnListBoxUnits, PixelsInTabUnits) {
  const struct {
    int pixels, average, units;
  } cases[] = {{100, 6, 66}, {1, 1, 2}, {0, 6, 0}, {10, 0, 0}, {10, -3, 0}, {245, 7, 139}};
  // For 100 pixels at width 6 the sum is 398 / 6 = 66. Zero pixels give -2 / 6, which truncates to
  // 0, and widths of 0 or less give 0 without dividing.
  for (const auto& c : cases) EXPECT_EQ(PixelsToTabUnits(c.pixels, c.average), c.units) << c.pixels << "/" << c.average;
}

// A row at an index adds a line; with replace it takes the place of the line there.
TEST_F(ColumnListBoxTest, ARowAtAnIndexInsertsOrReplaces) {
  CMultipleColumnListBox box;
  Make(box);
  CStatic first, second;
  ASSERT_TRUE(first.Create("A", WS_CHILD, CRect(20, 40, 120, 55), &m_parent, 100));
  ASSERT_TRUE(second.Create("B", WS_CHILD, CRect(220, 40, 320, 55), &m_parent, 101));
  // The headers start 200 pixels apart, so the first column is 190 wide, ample for these short
  // texts, and nothing is cut.
  box.AlignColumnsToHeaders({&first, &second}, 10);
  box.AddRow({"one", "1"});
  box.AddRow({"two", "2"});
  // Inserting at 1 makes the order one, three, two.
  EXPECT_EQ(box.AddRow({"three", "3"}, 1), 1);
  EXPECT_EQ(box.GetCount(), 3);
  EXPECT_EQ(Line(box, 1), "three\t3");
  EXPECT_EQ(box.AddRow({"four", "4"}, 0, true), 0);
  EXPECT_EQ(box.GetCount(), 3);
  EXPECT_EQ(Line(box, 0), "four\t4");
  EXPECT_EQ(Line(box, 2), "two\t2");
  EXPECT_EQ(Describe(box), (std::pair<std::string, std::string>{"CMultipleColumnListBox", "2,100,101"}));
}

}  // namespace

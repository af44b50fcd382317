#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/runscreen/MachineIconStatic.h"
#include "Kelvor/runscreen/MachineSymbolArtist.h"
#include "Kelvor/runscreen/VerticalGuidanceFloatingPage.h"
#include "Kelvor/runscreen/testing/ControlPictures.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/DescribeControl.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "settings/access/SettingsAccessors.h"

namespace {

// A symbol that draws the blade as a bar between the tips and a cab square behind it, enough to
// show where the made-up position and the framing put the machine.
class CBladeBarSymbol : public CMachineSymbolArtist {
 public:
  using CMachineSymbolArtist::CMachineSymbolArtist;

  // Spans the blade from tip to tip and from 2.0 behind it to 0.2 ahead, which leaves room for the
  // cab drawn down to -1.8. Without a position the bounds stay empty.
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override {
    bounds = CIntegerRect{};
    if (!m_pPosition) return bounds;
    const CIntegerPoint left = GetIntegerSpace().WorldToInteger(m_pPosition->LeftPosition.x, -2.0);
    const CIntegerPoint right = GetIntegerSpace().WorldToInteger(m_pPosition->RightPosition.x, 0.2);
    bounds = CIntegerRect::FromCorners(left, right);
    return bounds;
  }
  bool SetIntegerSpace(const CIntegerSpace& space) override {
    StoreIntegerSpace(space);
    return true;
  }
  void Draw(CDC& dc) override {
    if (!m_pPosition) return;
    const double w = m_pPosition->RightPosition.x;
    // Goes from world to integer space to screen, so the drawing follows whatever space and view
    // the icon has set; a framing error shows up in the picture.
    auto pixel = [&](double x, double y) { return GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(x, y)); };
    const CIntegerPoint blade[2] = {pixel(0, 0), pixel(w, 0)};
    SelectPen(&dc, 9, 3);
    DrawPolyline(dc, blade, 2);
    RestorePen(&dc);
    // The cab scales with the blade: for a width of 2.0 it runs from x = 0.6 to 1.4. The fifth
    // point repeats the first to close the outline.
    const CIntegerPoint cab[5] = {pixel(w * 0.3, -0.3), pixel(w * 0.7, -0.3), pixel(w * 0.7, -1.8),
                                  pixel(w * 0.3, -1.8), pixel(w * 0.3, -0.3)};
    SelectPen(&dc, 0, 1);
    DrawPolyline(dc, cab, 5);
    RestorePen(&dc);
  }
  void OnMachinePosition(const std::shared_ptr<const CMachinePosition>& position) override { m_pPosition = position; }
  void SetPositionStatus(const std::shared_ptr<const CMachinePositionStatus>&) override {}
  void ShowWarningSign(bool show) override { m_bWarning = show; }
  void ReloadDimensions() override { ++m_nReloads; }
  void InvalidateSymbol() override {}

  std::shared_ptr<const CMachinePosition> m_pPosition;
  // Starts true so that finding it false proves the icon switched the warning sign off.
  bool m_bWarning = true;
  int m_nReloads = 0;
};

// The parameter selects the screen: 3 stands for 800x480, otherwise 480x272. Fonts, control widths
// and reference pictures all follow it.
class FloatingPagesTest : public ::testing::TestWithParam<LONG> {
 protected:
  void SetUp() override {
    SetFontFromSpec(2, GetParam() == 3 ? "Tahoma:20:0:0:0" : "Tahoma:12:0:0:0");
    SetFontFromSpec(3, GetParam() == 3 ? "Tahoma:20:1:0:0" : "Tahoma:12:1:0:0");
    // Gives the screen a known background before any control is painted. The rectangle has the
    // larger screen's size and so covers the smaller one too.
    RECT all{0, 0, 800, 480};
    HDC dc = ::GetDC(m_screen.GetWindow()->m_hWnd);
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    ::ReleaseDC(m_screen.GetWindow()->m_hWnd, dc);
    // The factory captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    SetMachineSymbolFactory(
        [this](CCanvasUnion* canvas, TraceCategory* trace) -> std::unique_ptr<CMachineSymbolArtist> {
          if (!m_bMakeSymbols) return nullptr;
          auto symbol = std::make_unique<CBladeBarSymbol>(canvas, trace);
          // Not an owner: the caller receives the symbol, and this points only at the latest one
          // made. It is valid only as long as that symbol lives.
          m_pLastSymbol = symbol.get();
          return symbol;
        });
  }
  // The factory and the settings hooks outlast a test unless reset here, and both may refer to
  // objects that are about to go.
  void TearDown() override {
    SetMachineSymbolFactory(nullptr);
    SetSettingsAccessorHooks({});
  }

  // SendMessage returns only after the control has filled the two local strings. With no window
  // nothing fills them, and the result is just ":".
  static std::string Describe(CWnd& control) {
    std::string name, content;
    ::SendMessage(control.m_hWnd, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&name),
                  reinterpret_cast<LPARAM>(&content));
    return name + ":" + content;
  }
  // For example, "machine-icons" gives runscreen/machine-icons-800x480.png under the test data
  // directory for parameter 3.
  std::string Picture(const char* name) const {
    return std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/" + name +
           (GetParam() == 3 ? "-800x480.png" : "-480x272.png");
  }

  ui::testing::CToolkitScreen m_screen{GetParam()};
  runscreen::testing::CControlPictures m_pictures;
  bool m_bMakeSymbols = true;
  CBladeBarSymbol* m_pLastSymbol = nullptr;
};

TEST_P(FloatingPagesTest, MachineIconsForwardReverseAndWithoutBladeWidthMatchTheirPicture) {
  // An excavator's blade width is its bucket's; a bucket of no width is drawn 3.133 m wide.
  double bucketWidth = 2.0;
  // The width is captured by reference, so a later assignment to bucketWidth changes what the next
  // Initialise reads.
  SetSettingsAccessorHooks({[] {
                              CAccessorMachineFacts facts;
                              facts.m_bIsExcavatorFamily2 = true;
                              return facts;
                            },
                            [&bucketWidth](bool height) { return height ? 1.0 : bucketWidth; }, nullptr});
  CMachineIconStatic forward(true), reverse(false), noWidth(true);
  CWnd* parent = m_screen.GetWindow();
  ASSERT_TRUE(forward.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 130, 130), parent, 1));
  ASSERT_TRUE(reverse.Create("", WS_CHILD | WS_VISIBLE, CRect(150, 10, 270, 130), parent, 2));
  ASSERT_TRUE(noWidth.Create("", WS_CHILD | WS_VISIBLE, CRect(290, 10, 410, 130), parent, 3));
  ASSERT_TRUE(forward.Initialise());
  // Must be checked before the next Initialise, which makes another symbol and moves m_pLastSymbol
  // to it.
  EXPECT_FALSE(m_pLastSymbol->m_bWarning);
  EXPECT_EQ(m_pLastSymbol->m_nReloads, 1);
  ASSERT_TRUE(reverse.Initialise());
  // Set after the first two icons are initialised, so only the third sees no width; the checks
  // below also show that the first keeps its 2.0.
  bucketWidth = 0.0;
  ASSERT_TRUE(noWidth.Initialise());

  EXPECT_DOUBLE_EQ(forward.GetPosition()->RightPosition.x, 2.0);
  EXPECT_DOUBLE_EQ(forward.GetPosition()->CentrePosition.x, 1.0);
  EXPECT_DOUBLE_EQ(noWidth.GetPosition()->RightPosition.x, 3.133);
  EXPECT_DOUBLE_EQ(noWidth.GetPosition()->CentrePosition.x, 3.133 / 2);
  // The arrow sits at the top middle for forward, the bottom middle for reverse.
  EXPECT_EQ(forward.GetArrowPosition(), CPoint(50, 10));
  // The control is 120 pixels high, so the arrow's top is at 120 - 32 = 88.
  EXPECT_EQ(reverse.GetArrowPosition(), CPoint(50, 120 - 32));
  EXPECT_EQ(Describe(forward), "CMachineIconStatic:0,F");
  EXPECT_EQ(Describe(reverse), "CMachineIconStatic:0,B");

  forward.Invalidate(TRUE);
  reverse.Invalidate(TRUE);
  noWidth.Invalidate(TRUE);
  // Invalidate only marks the controls; they paint while the messages are pumped, which must come
  // before the comparison.
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(Picture("machine-icons"));
  for (CWnd* each : {static_cast<CWnd*>(&forward), static_cast<CWnd*>(&reverse), static_cast<CWnd*>(&noWidth)})
    each->DestroyWindow();
}

// The factory returns null here, so Initialise has to report failure and painting has to manage
// without a symbol.
TEST_P(FloatingPagesTest, WithoutASymbolTheIconFailsAndDrawsOnlyItsCard) {
  m_bMakeSymbols = false;
  CMachineIconStatic icon(true);
  ASSERT_TRUE(icon.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 130, 130), m_screen.GetWindow(), 1));
  EXPECT_FALSE(icon.Initialise());
  icon.Invalidate(TRUE);
  host::PumpMessages();
  // (70, 70) is the middle of the icon, where white tells the card from the button-face fill made
  // in SetUp.
  EXPECT_EQ(host::GetScreen().GetPixelColour(70, 70), RGB(255, 255, 255));
  icon.DestroyWindow();
}

// The wide page is 500 or 330 pixels across depending on the screen, the narrow one 160 on both.
TEST_P(FloatingPagesTest, TheMethodPageIsSideBySideWhenTheDescriptionFitsElseStacked) {
  CVerticalGuidanceFloatingPage wide, narrow, compact;
  EXPECT_EQ(Describe(wide), ":") << "no window yet";
  CWnd* parent = m_screen.GetWindow();
  const int width = GetParam() == 3 ? 500 : 330;
  ASSERT_TRUE(wide.Create("", WS_CHILD | WS_VISIBLE, CRect(5, 5, 5 + width, 125), parent, 1));
  ASSERT_TRUE(narrow.Create("", WS_CHILD | WS_VISIBLE, CRect(5, 130, 165, 265), parent, 2));
  ASSERT_TRUE(compact.Create("", WS_CHILD | WS_VISIBLE, CRect(170, 130, 170 + width - 165, 265), parent, 3));
  narrow.SetImageIndex(1);
  compact.SetImageIndex(2);
  compact.SetCompactLayout(true);
  // The tab and the quotes test the escaping: the description must show them as \t and \", while
  // the window text keeps them raw.
  compact.SetTexts("Laser", "Laser guidance on both tips,\twith a \"mast\".");
  host::PumpMessages();
  EXPECT_FALSE(wide.WasStacked());
  EXPECT_TRUE(narrow.WasStacked());
  EXPECT_TRUE(compact.WasStacked()) << "the compact layout stacks though the text would fit";
  host::testing::ExpectScreenMatchesFile(Picture("method-pages"));
  // This page was given neither texts nor an image index, so these are its defaults.
  EXPECT_EQ(Describe(wide),
            "CVerticalGuidanceFloatingPage:0,\"3D Sonic\",\"Sonic tracer guidance on one tip and 3D design guidance "
            "on the other.\"");
  EXPECT_EQ(Describe(compact),
            "CVerticalGuidanceFloatingPage:2,\"Laser\",\"Laser guidance on both tips,\\twith a "
            "\\\"mast\\\".\"");
  char text[128] = {};
  ::GetWindowText(compact.m_hWnd, text, sizeof text);
  // The window text joins title and description with a bar.
  EXPECT_STREQ(text, "Laser|Laser guidance on both tips,\twith a \"mast\".");
  for (CWnd* each : {static_cast<CWnd*>(&wide), static_cast<CWnd*>(&narrow), static_cast<CWnd*>(&compact)})
    each->DestroyWindow();
}

// Runs every test once per screen; the names match the size suffixes of the picture files.
INSTANTIATE_TEST_SUITE_P(ControlBoxTypes, FloatingPagesTest, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 3 ? "800x480" : "480x272"; });

}  // namespace

/*
 * Checks how the information windows of the run screen divide their rectangle into cells, choose
 * their lines and paint them. The layout tests run on three control box types with a window of
 * empty lines, so the expected rectangles follow from the size and the line count alone. Later
 * tests use real lines from a display line set, static hooks that have to be taken off again, and
 * a display manager whose painted screens are compared with reference pictures. Values reach the
 * lines through latest-message records that outlive a test, so the run screen fixture empties them
 * when it ends.
 */
#include "ShellLib/runscreen/InformationDisplayWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/GPSInfo.h"
#include "Kelvor/runscreen/DisplayLineSet.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/runscreen/KelvorInformationDisplayWindow.h"
#include "Kelvor/runscreen/SoftkeyPictures.h"
#include "Kelvor/runscreen/StatusWindow.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/mfc/Wnd.h"
#include "host/testing/ScreenReference.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

// Replaces the latest message of its type and stamps it with the tick of now, so that its age
// starts at this call. Callers name T themselves: it cannot be deduced from a pointer to a
// non-const message, nor from the nullptr that empties the record.
template <class T>
void Keep(std::shared_ptr<const T> message) {
  using Reader = SubscribeMessage::GetLatest<T>;
  std::lock_guard<CCriticalSection> guard(Reader::GetLock());
  Reader::GetRecord().m_pMessage = std::move(message);
  Reader::GetRecord().m_dwTick = GetCurrentTickCount();
}

// A window whose lines the test adds; its rectangle is what the layout divides.
class CTestWindow final : public CInformationDisplayWindow {
 public:
  using CInformationDisplayWindow::CInformationDisplayWindow;
  // The old lines go first, so count is the new total and not an addition.
  void AddEmptyLines(int count) {
    ClearLines();
    for (int i = 0; i < count; ++i) AddLine(std::make_shared<CEmptyLine>());
  }
  RECT Cell(int index) const { return GetInfoLayout()->GetCellRect(index); }
  HDC CanvasDC() const { return m_canvasDC.GetSafeHdc(); }

 private:
  class CEmptyLine final : public CGenericStringLine {
   public:
    CEmptyLine() : CGenericStringLine("eTest") {}
    void Update() override {}
  };
};

struct SCell {
  LONG left, top, right, bottom;
};
// Compares only the cells listed, from index 0 on, so a test may name the first few and leave the
// rest.
void ExpectCells(const CTestWindow& window, const std::vector<SCell>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    const RECT r = window.Cell(static_cast<int>(i));
    EXPECT_EQ(r.left, cells[i].left);
    EXPECT_EQ(r.top, cells[i].top);
    EXPECT_EQ(r.right, cells[i].right);
    EXPECT_EQ(r.bottom, cells[i].bottom);
  }
}

class InformationDisplayWindowTest : public ::testing::TestWithParam<LONG> {
 protected:
  InformationDisplayWindowTest() : m_screen(GetParam()) {}
  ui::testing::CToolkitScreen m_screen;
};

TEST_P(InformationDisplayWindowTest, SmallLayoutsAreAPanelAStripOrNothing) {
  const LONG type = GetParam();
  const int panel = type == 3 ? 180 : 108;
  const int strip = type == 1 ? 32 : type == 2 ? 42 : 65;
  CTestWindow window(0, RGB(255, 255, 255));
  CDisplayWindowLayout layout;
  window.GetLayout(&layout);
  EXPECT_EQ(layout.m_nKind, CDisplayWindow::eLayoutNotPlaced);
  window.AddEmptyLines(5);
  window.GetLayout(&layout);
  EXPECT_EQ(layout.m_nKind, CDisplayWindow::eLayoutRightStrip);
  EXPECT_EQ(layout.m_nSize, panel);
  window.OnSize(panel, 234);  // 46 pixels a row, the first 4 one more
  ExpectCells(window, {{0, 0, panel, 47}, {0, 47, panel, 94}, {0, 94, panel, 141}, {0, 141, panel, 188}});
  window.AddEmptyLines(2);
  window.GetLayout(&layout);
  EXPECT_EQ(layout.m_nKind, CDisplayWindow::eLayoutBottomStrip);
  EXPECT_EQ(layout.m_nSize, strip);
  const int width = GetScreenWidth() - GetSoftkeyWidth();
  window.OnSize(width, strip);
  const int allowed = static_cast<int>(GetScreenWidth() / 3.4);
  // Narrowing takes half of the surplus, rounded down, off each side, so an odd surplus leaves the
  // cell one pixel wider than allowed. That pixel is what the remainder by 2 adds.
  EXPECT_EQ(window.Cell(0).right - window.Cell(0).left, allowed + ((width / 2 + 1 - allowed) % 2));
  // One line across 480 pixels is a 141-pixel cell in the middle.
  window.AddEmptyLines(1);
  window.OnSize(480, strip);
  // 480 / 3.4 allows 141 pixels. The cell is 481 wide before narrowing and (481 - 141) / 2 is 170,
  // so it runs from 170 to 481 - 170 = 311. On type 3 the screen is 800 wide and allows 235
  // pixels, so these numbers do not hold there.
  if (type != 3) ExpectCells(window, {{170, 0, 311, strip}});
}

TEST_P(InformationDisplayWindowTest, LargeLayoutsHaveOneColumnUpToThreeLinesAndTwoFromFour) {
  CTestWindow window(5, RGB(255, 255, 255));
  window.AddEmptyLines(3);
  window.OnSize(400, 240);
  ExpectCells(window, {{0, 0, 399, 80}, {0, 80, 399, 160}, {0, 160, 399, 240}});
  EXPECT_EQ(window.GetInfoLayout()->GetVerticalMargin(), 3);
  window.AddEmptyLines(5);  // three rows, the last cell empty
  window.OnSize(400, 240);
  EXPECT_EQ(window.GetInfoLayout()->GetCellCount(), 6u);
  // Cells run row by row: index 1 is the right cell of the first row and index 2 starts the second
  // row. The left column ends at 199 and the right one begins at 200, which leaves one pixel
  // column between them for the separator.
  ExpectCells(window, {{0, 0, 199, 80}, {200, 0, 399, 80}, {0, 80, 199, 160}, {200, 80, 399, 160}});
  window.AddEmptyLines(7);
  window.OnSize(400, 240);
  EXPECT_EQ(window.GetInfoLayout()->GetVerticalMargin(), 1);
  CDisplayWindowLayout layout;
  window.GetLayout(&layout);
  EXPECT_EQ(layout.m_nKind, CDisplayWindow::eLayoutFirstFilling);
}

// The pixels that do not divide evenly go to the first cells: in a strip each of them is one pixel
// wider (before the narrowing to a third of the screen), in two columns the right column reaches
// the window's last pixel.
TEST_P(InformationDisplayWindowTest, LeftOverPixelsGoToTheFirstCells) {
  CTestWindow strip(0, RGB(255, 255, 255));
  strip.AddEmptyLines(2);
  strip.OnSize(481, 32);  // 240 a cell, one left over
  const int allowed = static_cast<int>(GetScreenWidth() / 3.4);
  // On a 480-pixel screen 141 pixels are allowed: the first cell becomes 50 to 192 and the second
  // 291 to 432. The first is 142 wide because its surplus of 101 is odd.
  const RECT first = strip.Cell(0), second = strip.Cell(1);
  // Before narrowing: (0, 242) and (241, 482).
  EXPECT_EQ(first.left, (242 - allowed) / 2);
  EXPECT_EQ(first.right, 242 - (242 - allowed) / 2);
  EXPECT_EQ(second.left, 241 + (241 - allowed) / 2);
  EXPECT_EQ(second.right, 482 - (241 - allowed) / 2);

  CTestWindow large(6, RGB(255, 255, 255));
  large.AddEmptyLines(4);
  large.OnSize(401, 200);
  // With 401 pixels the left column still ends at 199 while the right one ends at 400, so the odd
  // pixel makes the right column 200 wide against 199.
  ExpectCells(large, {{0, 0, 199, 100}, {200, 0, 400, 100}, {0, 100, 199, 200}, {200, 100, 400, 200}});
  large.AddEmptyLines(2);
  large.OnSize(401, 200);
  ExpectCells(large, {{0, 0, 400, 100}, {0, 100, 400, 200}});
}

INSTANTIATE_TEST_SUITE_P(ControlBoxTypes, InformationDisplayWindowTest, ::testing::Values(1, 2, 3));

// The UI thread's idle time frees the temporary wrappers that selecting into a DC answers; the
// canvas of every size, and of the window's end, is still let go and deleted after one.
TEST(InformationWindowCanvasTest, EachCanvasBitmapIsDeletedWhenAnIdleTimeCameBetween) {
  ui::testing::CToolkitScreen screen(1);
  HGDIOBJ first = nullptr;
  HGDIOBJ second = nullptr;
  {
    CTestWindow window(0, RGB(255, 255, 255));
    window.AddEmptyLines(2);
    window.OnSize(200, 40);
    // The raw handle is enough for the check after the bitmap's end, because GetObjectType answers
    // 0 for a handle that is no longer valid.
    first = GetCurrentObject(window.CanvasDC(), OBJ_BITMAP);
    ASSERT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(first));
    host::DeleteTempMaps();
    window.OnSize(300, 40);
    second = GetCurrentObject(window.CanvasDC(), OBJ_BITMAP);
    // The two handles have to differ, or the next check would ask about the new, living bitmap
    // instead of the first one.
    EXPECT_NE(first, second);
    EXPECT_EQ(0u, GetObjectType(first)) << "the first canvas bitmap was kept selected and never deleted";
    host::DeleteTempMaps();
  }
  EXPECT_EQ(0u, GetObjectType(second)) << "the last canvas bitmap was kept selected and never deleted";
}

TEST(InformationWindowStatusStripTest, InfoScreensLeaveTheStatusWindowsStripFreeWhileTheyCanShow) {
  ui::testing::CToolkitScreen screen(1);
  CDisplayLineSet lines;
  CKelvorInformationDisplayWindow::SetStatusStripQuery([] { return true; });
  CKelvorInformationDisplayWindow window(5, &lines);
  for (int item : {eNorthing, eEasting, eElevation, eSatellites}) window.AddLine(CreateInfoLine(&lines, item));
  window.OnSize(420, 218);
  const int strip = GetStatusWindowHeight();
  EXPECT_EQ(window.GetWindowRect().bottom, 218 - strip);
  // Four lines give two rows over the remaining height, and an odd height loses its last pixel: if
  // the strip took 33 pixels, 185 / 2 * 2 would be 184.
  EXPECT_EQ(window.GetInfoLayout()->GetCellRect(3).bottom, (218 - strip) / 2 * 2);
  // The separator runs on through the strip.
  CDC* dc = CDC::FromHandle(::GetDC(nullptr));
  dc->FillSolidRect(0, 0, 420, 218, RGB(0, 0, 0));
  window.Paint(dc, CRect());
  // Column 209 is the last one of the left half of 420 pixels, and the row is the middle of the
  // strip, below the last cell. The black fill before Paint makes sure that the grey comes from
  // the window.
  EXPECT_EQ(dc->GetPixel(209, 218 - strip / 2), RGB(144, 144, 144));
  ::ReleaseDC(nullptr, dc->GetSafeHdc());
  // The query is static and applies to every window until it is taken off. Without it the second
  // window has its whole height again.
  CKelvorInformationDisplayWindow::SetStatusStripQuery(nullptr);
  CKelvorInformationDisplayWindow plain(5, &lines);
  plain.OnSize(420, 218);
  EXPECT_EQ(plain.GetWindowRect().bottom, 218);
}

TEST(InformationWindowRebuildTest, ItemsTheMachineCannotShowLeaveNoHole) {
  ui::testing::CToolkitScreen screen(1);
  CMachineTestRegistry registry(23);
  CDisplayLineSet lines;
  const int chosen[] = {eCutFillLeft, 27, eNorthing, 0, eSatellites};
  // All ten lines are written, with 0 for no item, so only the five chosen entries can give a
  // line.
  for (int line = 0; line < 10; ++line) SetInfoScreenItem(5, line, line < 5 ? chosen[line] : 0);
  // The filter removes eCutFillLeft, and items 27 and 0 have no line type. The two lines that
  // remain move up to indexes 0 and 1.
  CKelvorInformationDisplayWindow::SetItemFilter([](int item) { return item != eCutFillLeft; });
  CKelvorInformationDisplayWindow window(5, &lines);
  window.RebuildLines();
  // The filter is static. It comes off before the ASSERT, which leaves the test at once when it
  // fails.
  CKelvorInformationDisplayWindow::SetItemFilter(nullptr);
  ASSERT_EQ(window.GetLineCount(), 2u);
  EXPECT_EQ(window.GetLine(0)->GetName(), "eNorthing");
  EXPECT_EQ(window.GetLine(1)->GetName(), "eSatellites");
  // Event 14 (the choice changed) rebuilds.
  SetInfoScreenItem(5, 0, eEasting);
  // Until now only the stored choice has changed; the event makes the window read it again.
  // eEasting, eNorthing and eSatellites give the three lines.
  window.OnInfoEvent(14);
  EXPECT_EQ(window.GetLineCount(), 3u);
  // A hidden window describes nothing.
  std::string text;
  window.Describe(&text);
  EXPECT_EQ(text, "");
}

TEST(InformationLineCountTest, ScreensAndInvalidLines) {
  CTraceCapture trace;
  EXPECT_EQ(GetInfoScreenLineCount(0), 5);
  EXPECT_EQ(GetInfoScreenLineCount(6), 10);
  EXPECT_EQ(GetInfoScreenLineCount(7), 0);
  EXPECT_EQ(KelvorRegInfoScreenItem(0, 5), 0);
  EXPECT_TRUE(trace.Contains("KelvorRegInfoScreenItem() - Invalid parameters - Screen: 0, Line: 5"));
}

TEST(InformationWindowColourTest, StripScreensTakeTheSchemesTextItemColourAndLargeScreensStayWhite) {
  EXPECT_EQ(CKelvorInformationDisplayWindow::GetScreenBackColour(0), RGB(255, 255, 255));  // no settings
  CMachineTestRegistry registry(23);
  WriteUShort(ESection::eColourScheme, regid::ColourScheme::TextItemRBGRed, 10, eLogNever);
  WriteUShort(ESection::eColourScheme, regid::ColourScheme::TextItemRBGGreen, 20, eLogNever);
  WriteUShort(ESection::eColourScheme, regid::ColourScheme::TextItemRBGBlue, 30, eLogNever);
  for (int screen = 0; screen <= 6; ++screen)
    EXPECT_EQ(CKelvorInformationDisplayWindow::GetScreenBackColour(screen),
              screen <= 4 ? RGB(10, 20, 30) : RGB(255, 255, 255))
        << screen;
}

// --- the run screen with its information windows ----------------------------------------------------------------

class CWindowServices final : public CDisplayManagerServices {
 public:
  SSoftkeyFacts ReadFacts() override { return m_facts; }
  CDisplayWindow* GetInformationWindow(int window) override {
    return window >= 0 && window < 7 ? m_windows[static_cast<size_t>(window)] : nullptr;
  }
  SSoftkeyFacts m_facts;
  std::array<CDisplayWindow*, 7> m_windows{};
};

struct SScreenCase {
  LONG m_lType;
  const char* m_pszName;
};

// Builds a whole run screen around known values. Members are destroyed in reverse order of
// declaration, and that order matters: the windows hold a plain pointer to m_lines and go before
// it, and the clock goes last.
class RunScreenInformationTest : public ::testing::TestWithParam<SScreenCase> {
 protected:
  RunScreenInformationTest() : m_screen(GetParam().m_lType) {
    SetPictureContextSource([] { return SPictureContext{1, 23, 0, 2, 2}; });
    RegisterSoftkeyPictures();
    EnsureInfoScreenFonts();
    WriteDouble(ESection::eGradeTolerance, regid::GradeTolerance::GradeToleranceThreshold, 0.02, eLogNever);
    WriteDouble(ESection::eLightbars, regid::Lightbars::VerticalThreshold, 0.02, eLogNever);
    m_settings->Set({0, 2, 2, false, 0});
    m_lines = std::make_unique<CDisplayLineSet>([this] { return m_settings; });
    // The values the lines show: cut/fill, position and satellites.
    auto g = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, GetCurrentTickCount());
    g->m_dLeftCutFill = 0.034;
    g->m_dRightCutFill = -0.052;
    Keep<CVerticalGuidanceParameters>(g);
    auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount(), 0);
    auto status = std::make_shared<CMachinePositionStatus>();
    // This accuracy counts as high, which gives the distances a third decimal: the left cut/fill
    // reads 0.034 instead of 0.03.
    status->SetAccuracy(4, 5);
    position->SetStatus(status);
    position->LeftPosition = C3DCoord{512345.678, 6123456.789, 123.456};
    position->BladeRoll = position->FilteredBladeRoll = -0.0125;  // a slope of 1.25 %, shown with its icon
    Keep<CMachinePosition>(position);
    Keep<CMachinePositionStatus>(status);
    auto info = std::make_shared<CGPSInfo>();
    info->m_bFirstDiagnosticsByte = 11;
    Keep<CGPSInfo>(info);
  }
  ~RunScreenInformationTest() override {
    // The manager goes first, since it reaches the windows through plain pointers held by the
    // services. The message records and the picture source live outside the fixture and are
    // emptied so that the next test does not find them.
    m_manager.reset();
    m_windows.clear();
    Keep<CVerticalGuidanceParameters>(nullptr);
    Keep<CMachinePosition>(nullptr);
    Keep<CMachinePositionStatus>(nullptr);
    Keep<CGPSInfo>(nullptr);
    SetPictureContextSource(nullptr);
    ResetSoftkeyPicturesForTest();
  }
  // Makes all seven windows, because the manager is given one for each screen number, but only 0
  // and 5 get lines and only those two screens are enabled.
  void Make(const std::vector<int>& screen0, const std::vector<int>& screen5) {
    for (int window = 0; window < 7; ++window) {
      auto made = std::make_unique<CKelvorInformationDisplayWindow>(window, m_lines.get());
      const std::vector<int>* items = window == 0 ? &screen0 : window == 5 ? &screen5 : nullptr;
      if (items)
        for (int item : *items) made->AddLine(CreateInfoLine(m_lines.get(), item));
      m_services->m_windows[static_cast<size_t>(window)] = made.get();
      m_windows.push_back(std::move(made));
    }
    m_services->m_facts.m_options.set();
    m_services->m_facts.m_nMachineType = 23;
    m_manager = std::make_unique<CDisplayManager>(&m_screen.m_frame, m_services, true);
    m_manager->CreateStatusBarAndWindows();
    for (int window = 0; window < 7; ++window) m_manager->AddInformationWindow(window, window);
    for (int screen = 0; screen < 7; ++screen) m_manager->EnableScreen(screen, screen == 0 || screen == 5);
    m_manager->UpdateWindowSizes();
  }
  // Sizes the chosen screen before painting it, and handles waiting messages both before and after
  // the paint, so that the picture is complete when it is compared.
  void ShowScreen(int screen) {
    m_manager->SelectScreen(screen);
    m_manager->UpdateWindowSizes();
    host::PumpMessages();
    m_manager->PaintCurrentScreen();
    host::PumpMessages();
  }
  std::string Reference(int screen) const {
    return std::string(QUENRIX_TESTDATA_DIR) + "/runscreen/information-screen" + std::to_string(screen) + "-" +
           GetParam().m_pszName + ".png";
  }

  CDrivenTickClock m_clock;
  CMachineTestRegistry m_registry{23};
  runscreen::testing::CProgramStrings m_strings;
  ui::testing::CToolkitScreen m_screen;
  CTraceCapture m_trace;
  std::shared_ptr<CFakeVerticalGuidanceSettings> m_settings = std::make_shared<CFakeVerticalGuidanceSettings>();
  std::unique_ptr<CDisplayLineSet> m_lines;
  std::shared_ptr<CWindowServices> m_services = std::make_shared<CWindowServices>();
  std::vector<std::unique_ptr<CKelvorInformationDisplayWindow>> m_windows;
  std::unique_ptr<CDisplayManager> m_manager;
};

TEST_P(RunScreenInformationTest, ThePlanScreenColumnAndTheFirstInformationScreen) {
  Make({eCutFillLeft, eCutFillRight, eNorthing, eSatellites},
       {eCutFillLeft, eCutFillRight, eElevation, eNorthing, eEasting, eSlopeInfo, eSatellites, ePDOP});
  ShowScreen(0);
  host::testing::ExpectScreenMatchesFile(Reference(0));
  const std::string description = m_manager->DescribeScreen();
  EXPECT_NE(description.find("TEXTAREA=0,0,"), std::string::npos) << description;
  // The fields are name, units, label, value, index of the decimal point (1 in 0.034), indicator
  // and colour. The colour is blue because 0.034 is a fill above the tolerance of 0.02.
  EXPECT_NE(description.find("TEXTLINE=eCutFillLeft,\"m\",\"Fill Left\",\"0.034\",1,\"\\x9650#\",eBlue"),
            std::string::npos)
      << description;
  ShowScreen(5);
  host::testing::ExpectScreenMatchesFile(Reference(5));
  // A hidden window describes nothing: screen 5's description has no cut/fill of screen 0's column.
  EXPECT_EQ(m_manager->DescribeScreen().find("TEXTAREA=0,0,108"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Displays, RunScreenInformationTest,
                         ::testing::Values(SScreenCase{1, "480x234"}, SScreenCase{2, "480x272"},
                                           SScreenCase{3, "800x480"}),
                         [](const ::testing::TestParamInfo<SScreenCase>& info) {
                           return std::string("Box") + std::to_string(info.param.m_lType);
                         });

}  // namespace

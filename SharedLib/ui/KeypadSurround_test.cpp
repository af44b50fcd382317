#include "SharedLib/ui/KeypadSurround.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/resources/Icon.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

std::string FixtureBytes(const char* name) {
  std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/ui/surround/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Places in the 40 x 30 mask of the fixtures (see testdata/ui/surround/make-fixtures.py).
constexpr POINT kF1{4, 4};
constexpr POINT kNearTab{12, 4};
constexpr POINT kHalfWay{20, 4};
constexpr POINT kPower{28, 4};
constexpr POINT kDoor{4, 14};
constexpr POINT kWhite{20, 20};

LPARAM At(POINT point) { return MAKELPARAM(point.x, point.y); }

// The index of a key table entry; -1 for no key.
int EntryIndex(const SurroundKeyEntry* entry) {
  return entry ? static_cast<int>(entry - CKeypadSurround::GetKeyTable().data()) : -1;
}

// Answers the next message box of the thread with a button and keeps its caption.
HHOOK g_hAnswerHook = nullptr;
int g_nAnswer = IDNO;
std::string g_strCaption;

LRESULT AnswerMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  HWND box = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && box && g_strCaption.empty()) {  // the box, not the window after it
    char text[128] = {};
    GetWindowText(box, text, sizeof text);
    g_strCaption = text;
    PostMessage(box, WM_COMMAND, g_nAnswer, 0);
  }
  return CallNextHookEx(g_hAnswerHook, code, wParam, lParam);
}

class KeypadSurroundTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_screen = std::make_unique<ui::testing::CToolkitScreen>(2);
    for (const char* name : {"unit.bmp", "unit-open.bmp", "unit-mask.bmp"}) WriteHost(name, FixtureBytes(name));
  }
  void TearDown() override {
    m_screen.reset();
    CTempRootTest::TearDown();
  }
  HWND Frame() { return m_screen->m_frame.m_hWnd; }
  POINT FrameClientOrigin() {
    POINT origin{0, 0};
    ClientToScreen(Frame(), &origin);
    return origin;
  }
  // The key messages posted to the frame since the last call, as "down 70" / "up 70".
  std::vector<std::string> TakeKeyMessages() {
    std::vector<std::string> seen;
    MSG message{};
    while (PeekMessage(&message, Frame(), WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      char text[32];
      snprintf(text, sizeof text, "%s %X %X",
               message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN ? "down" : "up",
               static_cast<unsigned>(message.wParam), static_cast<unsigned>(message.lParam));
      seen.push_back(text);
    }
    return seen;
  }

  CTraceCapture m_trace;
  std::unique_ptr<ui::testing::CToolkitScreen> m_screen;
};

TEST_F(KeypadSurroundTest, KeyAtTakesTheNearestTableColourAndNoKeyForWhiteOrOutsideTheMask) {
  CKeypadSurround surround("\\unit", false);
  struct Case {
    POINT point;
    int entry;  // index in the key table, -1 for no key
  } const cases[] = {
      {kF1, 0},       // F1 exactly
      {kNearTab, 8},  // (250, 5, 5) is nearest to Tab
      {kHalfWay, 3},  // equally far from F4, F5 and F8: the earliest, F4
      {kPower, 16},   // the power key
      {kDoor, 17},    // the storage-card door
      {kWhite, -1},   // white is no key
      {{0, 0}, 7},    // the black frame is a colour too: nearest to F8
      {{-1, 4}, -1},  // left of the mask
      {{40, 4}, -1},  // right of the mask
      {{4, -1}, -1},  // above it
      {{4, 30}, -1},  // below it
      {{39, 29}, 7},  // its last pixel
      {{100000, 100000}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryIndex(surround.KeyAt(c.point)), c.entry) << c.point.x << "," << c.point.y;
  }
  EXPECT_TRUE(m_trace.Contains("Keypad surround: Loading \\unit.bmp, image size 40 x 30"));
  // 1200 pixels, of which the 40 x 30 frame's 136 are black.
  EXPECT_TRUE(m_trace.Contains("Keypad surround: Stored 1200 points, including 1064 candidate seed points"));
  EXPECT_TRUE(m_trace.Contains("Keypad surround: No design entities"));
}

// The tracer gets the key map's non-black pixels; the first outline it gives cuts the window.
TEST_F(KeypadSurroundTest, TheWindowIsCutToTheFirstOutlineTracedOverTheKeyMap) {
  int width = 0, height = 0;
  std::vector<uint8_t> seen;
  CKeypadSurround surround("\\unit", false, [&](int w, int h, const std::vector<uint8_t>& set) {
    width = w;
    height = h;
    seen = set;
    // A diamond, then a second outline that must not count.
    return std::vector<std::vector<SurroundOutlineVertex>>{{{20.7, 1}, {39, 15}, {20, 29.9}, {1, 15}, {20.7, 1}},
                                                           {{5, 5}, {6, 5}, {6, 6}}};
  });
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
  ASSERT_EQ(seen.size(), 1200u);
  EXPECT_EQ(seen[0], 0);           // the black frame
  EXPECT_EQ(seen[41], 1);          // white inside it
  EXPECT_EQ(seen[4 * 40 + 4], 1);  // a key
  EXPECT_TRUE(m_trace.Contains("Keypad surround: Generating boundary from 5 points"));
  // Truncated to whole pixels.
  EXPECT_EQ(surround.GetOutline().front().x, 20);
  EXPECT_EQ(surround.GetOutline()[2].y, 29);
  ASSERT_EQ(surround.CreateSurroundWindow("Surround"), 0u);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(surround.GetHwnd(), shape), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(shape, 20, 15));
  EXPECT_FALSE(PtInRegion(shape, 2, 2));  // a corner outside the diamond
  DeleteObject(shape);
  // On the screen the bezel shows only inside the diamond; the main window's picture around it.
  SetWindowPos(surround.GetHwnd(), HWND_TOP, 300, 100, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  surround.ShowSurround();
  host::PumpMessages();
  EXPECT_EQ(host::GetScreen().GetPixelColour(300 + 20, 100 + 15), RGB(60, 60, 60));
  EXPECT_NE(host::GetScreen().GetPixelColour(300 + 2, 100 + 2), RGB(60, 60, 60));
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/surround/cut_480x272.png");

  // A tracer that finds nothing leaves the window whole.
  m_trace.Clear();
  CKeypadSurround whole("\\unit", false, [](int, int, const std::vector<uint8_t>&) {
    return std::vector<std::vector<SurroundOutlineVertex>>{};
  });
  EXPECT_TRUE(m_trace.Contains("Keypad surround: No design entities"));
  EXPECT_TRUE(whole.GetOutline().empty());
  ASSERT_EQ(whole.CreateSurroundWindow("Whole"), 0u);
  shape = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(whole.GetHwnd(), shape), ERROR);
  DeleteObject(shape);
}

TEST_F(KeypadSurroundTest, TheHandCursorShowsOverKeysAndTheArrowElsewhere) {
  CKeypadSurround surround("\\unit", false);
  ASSERT_EQ(surround.CreateSurroundWindow("Surround"), 0u);
  HWND window = surround.GetHwnd();
  ASSERT_TRUE(surround.GetHandCursor());
  ASSERT_TRUE(surround.GetArrowCursor());
  EXPECT_EQ(surround.GetHandCursor(), LoadCursor(nullptr, IDC_HAND));
  SendMessage(window, WM_MOUSEMOVE, 0, At(kF1));
  EXPECT_EQ(GetCursor(), surround.GetHandCursor());
  SendMessage(window, WM_MOUSEMOVE, 0, At(kWhite));
  EXPECT_EQ(GetCursor(), surround.GetArrowCursor());
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kF1));
  EXPECT_EQ(GetCursor(), surround.GetHandCursor());
  SendMessage(window, WM_LBUTTONUP, 0, At(kWhite));
  EXPECT_EQ(GetCursor(), surround.GetHandCursor());  // the release of a key keeps the hand
  // A drag from white ends with the cursor of the place it ends on.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kWhite));
  SendMessage(window, WM_LBUTTONUP, 0, At(kWhite));
  EXPECT_EQ(GetCursor(), surround.GetArrowCursor());
  TakeKeyMessages();
  // The window class carries the standard arrow and the program's icon 53.
  WNDCLASS windowClass{};
  ASSERT_TRUE(GetClassInfo(nullptr, CPopupWindow::kClassName, &windowClass));
  EXPECT_EQ(windowClass.hCursor, surround.GetArrowCursor());
  EXPECT_EQ(windowClass.hIcon,
            LoadIcon(host::GetBuiltInResources()->GetHandle(), MAKEINTRESOURCE(CPopupWindow::kProgramIconId)));
}

TEST_F(KeypadSurroundTest, MissingOrMalformedPicturesAreLoggedAndLeaveNoKeys) {
  const std::string whole = FixtureBytes("unit-mask.bmp");
  WriteHost("cut-mask.bmp", whole.substr(0, whole.size() / 2));
  WriteHost("cut.bmp", FixtureBytes("unit.bmp"));
  WriteHost("text.bmp", "not a picture");
  WriteHost("text-mask.bmp", FixtureBytes("unit-mask.bmp"));
  struct Case {
    const char* base;
    const char* failed;  // the line naming the file that did not load
    int f1Entry;         // what the F1 square maps to: only a loaded mask maps keys
  } const cases[] = {
      {"\\cut", "Keypad surround: Failed to load \\cut-mask.bmp", -1},     // truncated mask
      {"\\text", "Keypad surround: Failed to load \\text.bmp", 0},         // a bezel that is no bitmap
      {"\\missing", "Keypad surround: Failed to load \\missing.bmp", -1},  // nothing there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    m_trace.Clear();
    CKeypadSurround surround(c.base, false);
    EXPECT_EQ(m_trace.Count(c.failed), 1u);
    EXPECT_EQ(m_trace.Count("No -open.bmp image file found, storage card door open/shut image disabled"), 1u);
    EXPECT_FALSE(m_trace.Contains("Keypad surround: Loading"));
    EXPECT_EQ(EntryIndex(surround.KeyAt(kF1)), c.f1Entry);
  }
}

TEST_F(KeypadSurroundTest, AKeySendsItsDownOnPressAndItsUpOnReleaseEvenOffEveryKey) {
  CKeypadSurround surround("\\unit", false);
  ASSERT_EQ(surround.CreateSurroundWindow("Surround"), 0u);
  surround.SetMainWindow(Frame());
  SetFocus(Frame());
  HWND window = surround.GetHwnd();

  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kF1));
  EXPECT_EQ(TakeKeyMessages(), std::vector<std::string>{"down 70 80000001"});
  SendMessage(window, WM_LBUTTONUP, 0, At(kWhite));
  EXPECT_EQ(TakeKeyMessages(), std::vector<std::string>{"up 70 C0000001"});

  // Pressed and released on the same key; then a release with nothing pressed sends that key's up.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kNearTab));
  SendMessage(window, WM_LBUTTONUP, 0, At(kNearTab));
  EXPECT_EQ(TakeKeyMessages(), (std::vector<std::string>{"down 9 80000001", "up 9 C0000001"}));
}

TEST_F(KeypadSurroundTest, DraggingFromWhiteMovesThePictureAndTheMainWindowKeepsItsOffset) {
  CKeypadSurround surround("\\unit", false);
  ASSERT_EQ(surround.CreateSurroundWindow("Surround"), 0u);
  surround.SetMainWindow(Frame());
  HWND window = surround.GetHwnd();
  SetWindowPos(window, nullptr, 50, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(FrameClientOrigin().x, 50 + 139);
  EXPECT_EQ(FrameClientOrigin().y, 40 + 155);

  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kWhite));
  // The cursor goes 30 right and 25 down of where it was pressed (client coordinates of the
  // window before it moves).
  SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kWhite.x + 30, kWhite.y + 25));
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 80);
  EXPECT_EQ(rect.top, 65);
  EXPECT_EQ(FrameClientOrigin().x, 80 + 139);
  EXPECT_EQ(FrameClientOrigin().y, 65 + 155);
  SendMessage(window, WM_LBUTTONUP, 0, At(kWhite));
  EXPECT_TRUE(TakeKeyMessages().empty());

  // Once released, moving the mouse moves nothing.
  SendMessage(window, WM_MOUSEMOVE, 0, MAKELPARAM(kWhite.x + 5, kWhite.y + 5));
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 80);
  EXPECT_EQ(rect.top, 65);
}

TEST_F(KeypadSurroundTest, ThePowerKeyAsksAndPublishesShutdownOnlyOnYes) {
  CKeypadSurround surround("\\unit", false);
  ASSERT_EQ(surround.CreateSurroundWindow("Surround"), 0u);
  HWND window = surround.GetHwnd();
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    CPublishedMessages<CShutdown> recorder;
    g_nAnswer = answer;
    g_strCaption.clear();
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kPower));
    g_hAnswerHook = SetWindowsHookEx(WH_CBT, AnswerMessageBox, nullptr, GetCurrentThreadId());
    SendMessage(window, WM_LBUTTONUP, 0, At(kPower));
    UnhookWindowsHookEx(g_hAnswerHook);
    g_hAnswerHook = nullptr;
    EXPECT_EQ(g_strCaption, "Confirm shut down");
    EXPECT_EQ(recorder.Count(), answer == IDYES ? 1u : 0u);
    EXPECT_TRUE(TakeKeyMessages().empty());
  }
}

TEST_F(KeypadSurroundTest, TheDoorKeyShowsTheOpenPictureAndShutsItAgain) {
  CKeypadSurround surround("\\unit", false);
  ASSERT_EQ(surround.CreateSurroundWindow("Surround"), 0u);
  surround.ShowSurround();
  host::PumpMessages();
  HWND window = surround.GetHwnd();
  EXPECT_EQ(host::GetScreen().GetPixelColour(20, 20), RGB(60, 60, 60));
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kDoor));
  SendMessage(window, WM_LBUTTONUP, 0, At(kDoor));
  host::PumpMessages();
  EXPECT_TRUE(surround.IsDoorOpen());
  EXPECT_EQ(host::GetScreen().GetPixelColour(20, 20), RGB(200, 180, 0));
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(kDoor));
  host::PumpMessages();
  EXPECT_FALSE(surround.IsDoorOpen());
  EXPECT_EQ(host::GetScreen().GetPixelColour(20, 20), RGB(60, 60, 60));
  EXPECT_TRUE(TakeKeyMessages().empty());
}

TEST_F(KeypadSurroundTest, WithoutAUsableOpenPictureTheDoorOnlyTogglesItsFlag) {
  const std::string whole = FixtureBytes("unit-open.bmp");
  WriteHost("bad.bmp", FixtureBytes("unit.bmp"));
  WriteHost("bad-open.bmp", whole.substr(0, whole.size() - 10));  // truncated
  WriteHost("bad-mask.bmp", FixtureBytes("unit-mask.bmp"));
  CKeypadSurround surround("\\bad", false);
  EXPECT_EQ(m_trace.Count("Keypad surround: Failed to load \\bad-open.bmp"), 1u);
  ASSERT_EQ(surround.CreateSurroundWindow("Surround"), 0u);
  surround.ShowSurround();
  host::PumpMessages();
  SendMessage(surround.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(kDoor));
  host::PumpMessages();
  EXPECT_TRUE(surround.IsDoorOpen());
  EXPECT_EQ(host::GetScreen().GetPixelColour(20, 20), RGB(60, 60, 60));  // the bezel stays
}

TEST(KeypadSurroundTable, EighteenKeysWithTheirColoursAndMessagesAndTheOffsetsPerBox) {
  struct Row {
    BYTE r, g, b;
    ESurroundKey kind;
    UINT key;  // 0: no messages
  };
  const Row rows[] = {
      {128, 128, 128, eSurroundKeyMessages, 0x70}, {128, 0, 0, eSurroundKeyMessages, 0x71},
      {128, 128, 0, eSurroundKeyMessages, 0x72},   {0, 128, 0, eSurroundKeyMessages, 0x73},
      {0, 128, 128, eSurroundKeyMessages, 0x74},   {0, 0, 128, eSurroundKeyMessages, 0x75},
      {128, 0, 128, eSurroundKeyMessages, 0x76},   {0, 64, 64, eSurroundKeyMessages, 0x77},
      {255, 0, 0, eSurroundKeyMessages, 0x09},     {255, 255, 0, eSurroundKeyMessages, 0x12},
      {255, 0, 255, eSurroundKeyMessages, 0x26},   {0, 255, 128, eSurroundKeyMessages, 0x28},
      {0, 255, 255, eSurroundKeyMessages, 0x25},   {0, 0, 255, eSurroundKeyMessages, 0x27},
      {128, 128, 255, eSurroundKeyMessages, 0x1B}, {255, 0, 128, eSurroundKeyMessages, 0x0D},
      {255, 128, 64, eSurroundKeyPower, 0},        {0, 255, 0, eSurroundKeyDoor, 0},
  };
  const std::vector<SurroundKeyEntry>& table = CKeypadSurround::GetKeyTable();
  ASSERT_EQ(table.size(), 18u);
  for (size_t i = 0; i < table.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].m_crMask, RGB(row.r, row.g, row.b));
    EXPECT_EQ(table[i].m_eKind, row.kind);
    if (!row.key) {
      EXPECT_TRUE(table[i].m_vecMessages.empty());
      continue;
    }
    ASSERT_EQ(table[i].m_vecMessages.size(), 2u);
    const SurroundKeyMessage& down = table[i].m_vecMessages[0];
    const SurroundKeyMessage& up = table[i].m_vecMessages[1];
    EXPECT_EQ(down.m_wParam, row.key);
    EXPECT_EQ(up.m_wParam, row.key);
    EXPECT_EQ(down.m_nPhase, 0);
    EXPECT_EQ(up.m_nPhase, 1);
    if (row.key == 0x12) {
      EXPECT_EQ(down.m_nMessage, static_cast<UINT>(WM_SYSKEYDOWN));
      EXPECT_EQ(up.m_nMessage, static_cast<UINT>(WM_SYSKEYUP));
      EXPECT_EQ(down.m_lParam, 0);
      EXPECT_EQ(up.m_lParam, 0);
    } else {
      EXPECT_EQ(down.m_nMessage, static_cast<UINT>(WM_KEYDOWN));
      EXPECT_EQ(up.m_nMessage, static_cast<UINT>(WM_KEYUP));
      EXPECT_EQ(static_cast<DWORD>(down.m_lParam), 0x80000001u);
      EXPECT_EQ(static_cast<DWORD>(up.m_lParam), 0xC0000001u);
    }
  }
  EXPECT_EQ(CKeypadSurround::GetMainWindowOffset(1).x, 81);
  EXPECT_EQ(CKeypadSurround::GetMainWindowOffset(1).y, 59);
  EXPECT_EQ(CKeypadSurround::GetMainWindowOffset(2).x, 139);
  EXPECT_EQ(CKeypadSurround::GetMainWindowOffset(2).y, 155);
  EXPECT_EQ(CKeypadSurround::GetMainWindowOffset(3).x, 135);
  EXPECT_EQ(CKeypadSurround::GetMainWindowOffset(3).y, 161);
}

}  // namespace

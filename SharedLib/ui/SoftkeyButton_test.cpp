#include "SharedLib/ui/SoftkeyButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/DeviceContext.h"

namespace {

// The panel's owner: records the key and touch messages the panel hands on.
class COwner : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == UWM_SOFTKEY_TOUCH_DOWN ||
        message == UWM_SOFTKEY_TOUCH_UP)
      m_vecMessages.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> m_vecMessages;
};

class SoftkeyButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 272), nullptr, 0);
    m_panel.CreatePanel(&m_owner, CSoftkeyButtonArray::kPlacementInside);
    host::PumpMessages();
  }
  void TearDown() override {
    m_panel.Destroy();
    m_owner.DestroyWindow();
  }
  // The centre of button i on the screen.
  POINT Centre(int i) const {
    RECT r;
    ::GetWindowRect(m_panel.GetButton(i)->m_hWnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  ui::testing::CToolkitScreen m_screen;
  COwner m_owner;
  CSoftkeyButtonArray m_panel;
};

TEST_F(SoftkeyButtonTest, AButtonIsEnabledExactlyWhenItHasACaptionOrAPicture) {
  auto button = m_panel.GetButton(2);
  EXPECT_FALSE(button->IsWindowEnabled());
  button->Press();
  EXPECT_FALSE(button->IsPressed());
  button->SetCaption("Stop", 0);
  EXPECT_TRUE(button->IsWindowEnabled());
  button->Press();
  EXPECT_TRUE(button->IsPressed());
  button->SetCaption("", 0);
  EXPECT_FALSE(button->IsWindowEnabled());
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(SoftkeyButtonTest, CaptionsAreCutAtWholeCharactersAndFittedOncePerChange) {
  auto button = m_panel.GetButton(0);
  const int width = CSoftkeyButtonArray::GetButtonRect(0).right - CSoftkeyButtonArray::GetButtonRect(0).left - 4;
  HDC hdc = ::GetDC(button->m_hWnd);
  SelectObject(hdc, GetFontSlot(0));
  for (const char* caption : {"Überschreitung", "Höhenabweichung\nÄnderungsübersicht", "Kalibrierungsüberprüfung"}) {
    button->SetCaption(caption, 0);
    button->Invalidate();
    host::PumpMessages();
    const std::string& fitted = button->GetFittedCaption();
    size_t start = 0;
    do {
      const size_t end = fitted.find('\n', start);
      const std::string line = fitted.substr(start, end == std::string::npos ? std::string::npos : end - start);
      SIZE size{};
      GetTextExtentPoint32(hdc, line.c_str(), static_cast<int>(line.size()), &size);
      EXPECT_LE(size.cx, width) << line;
      // Every cut ends on a whole UTF-8 character: no lead byte without its continuation.
      if (!line.empty()) {
        const auto last = static_cast<unsigned char>(line.back());
        EXPECT_FALSE(last >= 0xC0) << line;
        EXPECT_TRUE(std::string(caption).find(line) != std::string::npos) << line;
      }
      start = end == std::string::npos ? end : end + 1;
    } while (start != std::string::npos);
    EXPECT_LT(fitted.size(), std::string(caption).size());
  }
  // A width that ends inside a character's bytes keeps the whole characters before it.
  SIZE ab{};
  GetTextExtentPoint32(hdc, "ab", 2, &ab);
  for (const char* text : {"ab\xE2\x82\xAC", "ab\xC3\x9C", "ab\xF0\x9F\x9A\x9C"})
    EXPECT_EQ(CutToWidth(hdc, text, ab.cx), "ab") << text;
  ::ReleaseDC(button->m_hWnd, hdc);

  const int fits = button->GetFitCount();
  button->SetCaption("Kalibrierungsüberprüfung", 0);  // the same caption and colour again
  button->Invalidate();
  host::PumpMessages();
  EXPECT_EQ(button->GetFitCount(), fits);
  button->SetCaption("Kalibrierungsüberprüfung", RGB(255, 0, 0));
  button->Invalidate();
  host::PumpMessages();
  EXPECT_EQ(button->GetFitCount(), fits + 1);
}

// A key labelled and drawn before the panel gave it its width shows its whole label once it has
// it, without a new caption.
TEST_F(SoftkeyButtonTest, ACaptionFittedBeforeTheKeyHadItsWidthIsFittedAgain) {
  auto button = m_panel.GetButton(4);
  const RECT place = CSoftkeyButtonArray::GetButtonRect(4);
  button->MoveWindow(place.left, place.top, 3, place.bottom - place.top);
  button->SetCaption("Design:\nNone", 0);
  button->Invalidate();
  host::PumpMessages();
  EXPECT_EQ(button->GetFittedCaption(), "\n");
  button->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
  button->Invalidate();
  host::PumpMessages();
  EXPECT_EQ(button->GetFittedCaption(), "Design:\nNone");
}

// A key that shrinks to fit shows a name a little too wide in a smaller size of its font, and a
// name too wide even then loses letters; a caption that lost letters is a cut text to the
// screen checks, a whole one is not.
TEST_F(SoftkeyButtonTest, AKeyThatShrinksToFitShowsTheWholeNameInASmallerFont) {
  auto button = m_panel.GetButton(4);
  HDC hdc = ::GetDC(button->m_hWnd);
  SelectObject(hdc, GetFontSlot(0));
  const int room = CSoftkeyButtonArray::GetButtonRect(4).right - CSoftkeyButtonArray::GetButtonRect(4).left - 4;
  // A name a character wider than the key: whole in a smaller font.
  const std::string longer = "Sample Plane for the north ramp";
  std::string name;
  SIZE size{};
  for (char c : longer) {
    name += c;
    GetTextExtentPoint32(hdc, name.c_str(), static_cast<int>(name.size()), &size);
    if (size.cx > room) break;
  }
  ::ReleaseDC(button->m_hWnd, hdc);
  ASSERT_GT(size.cx, room);
  ASSERT_LT(size.cx, room * 100 / CQM_SoftkeyButton::kSmallestFontPercent);
  const auto cutTexts = [] {
    std::vector<std::string> texts;
    for (const host::STextCut& cut : host::GetCutTexts()) texts.push_back(cut.m_strText);
    return texts;
  };
  const struct {
    bool shrinks;
    std::string caption;
    bool whole;
  } cases[] = {
      {false, "Design:\n" + name, false},
      {true, "Design:\n" + name, true},
      {true, "Design:\n" + longer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption + (c.shrinks ? " (shrinks)" : ""));
    button->SetShrinksToFit(c.shrinks);
    button->SetCaption(c.caption, 0);
    button->Invalidate();
    host::PumpMessages();
    EXPECT_EQ(button->GetFittedCaption() == c.caption, c.whole) << button->GetFittedCaption();
    EXPECT_EQ(button->GetFittedFontPercent() < 100, c.shrinks);
    const std::vector<std::string> cut = cutTexts();
    EXPECT_EQ(std::find(cut.begin(), cut.end(), c.caption) != cut.end(), !c.whole);
  }
}

TEST_F(SoftkeyButtonTest, SlidingOffATouchGivesTouchMessagesOnly) {
  m_panel.GetButton(1)->SetCaption("Next", 0);
  const POINT centre = Centre(1);
  host::InjectMouse(centre.x, centre.y, MK_LBUTTON);
  host::PumpMessages();
  EXPECT_TRUE(m_panel.GetButton(1)->IsPressed());
  host::InjectMouse(centre.x - 200, centre.y, MK_LBUTTON);
  host::PumpMessages();
  EXPECT_FALSE(m_panel.GetButton(1)->IsPressed());
  host::InjectMouse(centre.x - 200, centre.y, 0);
  host::PumpMessages();
  EXPECT_EQ(m_owner.m_vecMessages, (std::vector<UINT>{UWM_SOFTKEY_TOUCH_DOWN, UWM_SOFTKEY_TOUCH_UP}));

  // A tap inside gives the key messages of the physical key between them.
  m_owner.m_vecMessages.clear();
  host::InjectMouse(centre.x, centre.y, MK_LBUTTON);
  host::InjectMouse(centre.x, centre.y, 0);
  host::PumpMessages();
  EXPECT_EQ(m_owner.m_vecMessages,
            (std::vector<UINT>{UWM_SOFTKEY_TOUCH_DOWN, WM_KEYDOWN, WM_KEYUP, UWM_SOFTKEY_TOUCH_UP}));
}

TEST_F(SoftkeyButtonTest, AKeyPressedByItsPhysicalKeyIsNotReleasedBySlidingOff) {
  auto button = m_panel.GetButton(4);
  button->SetCaption("Hold", 0);
  button->Press();  // as the sheet does on the key-down
  const POINT centre = Centre(4);
  host::InjectMouse(centre.x, centre.y, MK_LBUTTON);
  host::InjectMouse(centre.x - 200, centre.y, MK_LBUTTON);
  host::InjectMouse(centre.x - 200, centre.y, 0);
  host::PumpMessages();
  EXPECT_TRUE(button->IsPressed());
}

TEST_F(SoftkeyButtonTest, AReplacedButtonTakesTheSlotAndACallersButtonComesBack) {
  auto mine = std::make_shared<CQM_SoftkeyButton>("Mine");
  EXPECT_EQ(m_panel.ReplaceButton(3, mine), nullptr);  // the panel's own is simply released
  EXPECT_EQ(m_panel.GetButton(3), mine);
  EXPECT_EQ(mine->GetVirtualKey(), static_cast<UINT>(VK_F4));
  EXPECT_TRUE(mine->m_hWnd != nullptr);
  EXPECT_EQ(m_panel.ReplaceButton(3, nullptr), mine);
  EXPECT_NE(m_panel.GetButton(3), mine);
}

}  // namespace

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
  button->SetShrinksToFit(false);  // cut in the key's own font, as measured here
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

// The longest start of text that fits the width in the font the DC has.
std::string LongestFittingStart(HDC hdc, const std::string& text, int width) {
  std::string start;
  for (char c : text) {
    SIZE size{};
    const std::string longer = start + c;
    GetTextExtentPoint32(hdc, longer.c_str(), static_cast<int>(longer.size()), &size);
    if (size.cx > width) break;
    start = longer;
  }
  return start;
}

// A caption too wide for the key is shown whole in a smaller size of the key's font; one too
// wide even in the smallest size is wrapped at its spaces onto the lines the key holds; one that
// fits in neither way loses letters. Only a caption that lost letters is a cut text to the
// screen checks.
TEST_F(SoftkeyButtonTest, ACaptionTooWideShrinksThenWrapsAndIsCutOnlyWhenNeitherFits) {
  auto button = m_panel.GetButton(4);
  const RECT rect = CSoftkeyButtonArray::GetButtonRect(4);
  const int room = rect.right - rect.left - 4;
  HDC hdc = ::GetDC(button->m_hWnd);
  SelectObject(hdc, GetFontSlot(0));
  // A name a character wider than the key: whole in a smaller font.
  const std::string longer = "Sample Plane for the north ramp";
  const std::string name = longer.substr(0, LongestFittingStart(hdc, longer, room).size() + 1);
  // A word that nearly fills the key: two of them fit only on two lines.
  const std::string word = LongestFittingStart(hdc, "Calibrationcheckpoint", room);
  SIZE size{};
  GetTextExtentPoint32(hdc, name.c_str(), static_cast<int>(name.size()), &size);
  ::ReleaseDC(button->m_hWnd, hdc);
  ASSERT_GT(size.cx, room);
  ASSERT_LT(size.cx, room * 100 / CQM_SoftkeyButton::kSmallestFontPercent);
  ASSERT_GT(word.size(), 3u);
  const auto cutTexts = [] {
    std::vector<std::string> texts;
    for (const host::STextCut& cut : host::GetCutTexts()) texts.push_back(cut.m_strText);
    return texts;
  };
  const std::string noSpaces = "Calibrationcheckpointsummary";
  enum EShown { eWhole, eSmaller, eWrapped, eCut };
  const struct {
    bool shrinks;
    std::string caption;
    EShown shown;
    std::string fitted;  // for a wrapped caption
  } cases[] = {
      {true, "Set", eWhole, ""},
      {true, "Design:\n" + name, eSmaller, ""},
      {false, "Design:\n" + noSpaces, eCut, ""},
      {true, word + " " + word, eWrapped, word + "\n" + word},
      {false, word + " " + word, eWrapped, word + "\n" + word},
      {true, noSpaces, eCut, ""},
      {true, "Design:\n" + noSpaces, eCut, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption + (c.shrinks ? " (shrinks)" : ""));
    button->SetShrinksToFit(c.shrinks);
    button->SetCaption(c.caption, 0);
    button->Invalidate();
    host::PumpMessages();
    const std::string& fitted = button->GetFittedCaption();
    switch (c.shown) {
      case eWhole:
        EXPECT_EQ(fitted, c.caption);
        EXPECT_EQ(button->GetFittedFontPercent(), 100);
        break;
      case eSmaller:
        EXPECT_EQ(fitted, c.caption);
        EXPECT_LT(button->GetFittedFontPercent(), 100);
        break;
      case eWrapped:
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_EQ(button->GetFittedFontPercent(), 100);
        break;
      case eCut:
        EXPECT_LT(fitted.size(), c.caption.size()) << fitted;
        EXPECT_EQ(button->GetFittedFontPercent(), c.shrinks ? CQM_SoftkeyButton::kSmallestFontPercent : 100);
        break;
    }
    EXPECT_EQ(button->IsCaptionCut(), c.shown == eCut);
    const std::vector<std::string> cut = cutTexts();
    EXPECT_EQ(std::find(cut.begin(), cut.end(), c.caption) != cut.end(), c.shown == eCut);
  }
}

// A cut that would end inside a number leaves the number out whole, with its sign: a value
// that lost its last digits reads as another value.
TEST_F(SoftkeyButtonTest, ACutNeverLeavesPartOfANumber) {
  auto button = m_panel.GetButton(0);
  HDC hdc = ::GetDC(button->m_hWnd);
  SelectObject(hdc, GetFontSlot(0));
  const auto width = [hdc](const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  const struct {
    std::string text;
    std::string room;  // the text whose width the cut gets
    std::string cut;
  } cases[] = {
      {"Set 0.000", "Set 0.00", "Set"},
      {"Set 0.000", "Set 0.000", "Set 0.000"},
      {"Set 0.000", "Set 0", "Set"},
      {"Width -0.010 m", "Width -0.01", "Width"},
      {"+0.010", "+0.01", ""},
      {"Duration: 12 hrs", "Duration: 12 h", "Duration: 12 h"},
      {"Alignment: Road", "Alignment: Ro", "Alignment: Ro"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CutKeepingNumbers(hdc, c.text, width(c.room)), c.cut) << c.text << " in the room of " << c.room;
  ::ReleaseDC(button->m_hWnd, hdc);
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

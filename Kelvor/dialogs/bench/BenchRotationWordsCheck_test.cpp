// The bench rotation and set direction dialog headless, beside its main tests: any other caption
// gives the set direction screen, the picture and the current memory's glyphs by method, the log
// of a method it has no screen for, which machine and method send the direction request, Esc
// that waits out the progress message and "Canceling ..." before closing, and the direction
// method's key with the dialog run as the program runs it.

#include "Kelvor/dialogs/bench/BenchRotationDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/lite/PlaneDirectionDialog.h"
#include "Kelvor/dialogs/testing/BenchDialogTest.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/testing/DialogTexts.h"

namespace bench {
namespace {

using ui::testing::CModalScript;
using ui::testing::ControlText;
using Dialog = C2DHexBenchRotationDialog;

// The front page's pointer is used unchecked here and in the helpers below, so call them only from
// a script step that runs while the dialog is in front.
std::string Caption() {
  CString caption;
  CModalScript::FrontPage<Dialog>()->GetWindowText(caption);
  return caption.str();
}
std::string Text(int id) { return ControlText(CModalScript::FrontPage<Dialog>()->m_hWnd, id); }
// False covers both a missing control and a hidden one. IsWindowVisible looks at the parents too,
// so a hidden dialog hides its controls here.
bool Shown(int id) {
  CWnd* control = CModalScript::FrontPage<Dialog>()->GetDlgItem(id);
  return control && control->IsWindowVisible();
}
// Names the picture by the content its page describes. FromHandlePermanent gives only an object
// already attached to the handle, never a temporary wrapper, so the cast tests the real class. A
// control of another kind gives a readable text that fails the comparison.
std::string PictureBitmap() {
  std::string name, content;
  auto* page = dynamic_cast<CBitmapFloatingPage*>(
      CWnd::FromHandlePermanent(::GetDlgItem(CModalScript::FrontPage<Dialog>()->m_hWnd, Dialog::kPicture)));
  if (!page) return "no picture page";
  page->Describe(&name, &content);
  return content;
}
// With no message on screen both texts come back empty, so callers can compare .first in a waiting
// loop without testing for a message.
std::pair<std::string, std::string> ShownMessage() {
  std::string text, secondary;
  if (!CActionMessageWindow::GetTopmostShownTexts(&text, &secondary)) return {};
  return {text, secondary};
}

class BenchRotationWordsCheck : public testing::CBenchDialogTest<Dialog> {
 protected:
  void SetUp() override {
    CBenchDialogTest::SetUp();
    m_registry->SetMachineType(eExcavator);
    DeclareVerticalGuidanceSettingsKeys();
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
  }
  void TearDown() override {
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    // One test installs a runner that captures a local vector by reference; clearing it here keeps
    // a later test from calling into a vector that is gone.
    lite::SetDirectionMethodRunner(nullptr);
    CBenchDialogTest::TearDown();
  }
  void SetMethod(int method) {
    store::CChangeSet changes;
    m_guidance.SetVerticalGuidanceMethod(method, &changes);
  }
  // Only the first half of a received change is compared; the parameter beside it does not matter.
  // The tests below expect the change after a run that ends with IDOK and not after a cancelled
  // bench.
  bool HasChange62() {
    for (const auto& change : m_changes.Take())
      if (change.first == 62) return true;
    return false;
  }
  CConfigurationChangeReceiver m_changes;
};

// Any caption but the bench rotation's gives the set direction screen, and Esc with nothing sent
// cancels nothing.
TEST_F(BenchRotationWordsCheck, AnotherCaptionGivesTheSetDirectionScreen) {
  // Method 14 has a bench rotation screen too, shown in the next test, so it is the caption and
  // not the method that selects the set direction screen here.
  SetMethod(14);
  const INT_PTR result = Run({Opened([] {
                               EXPECT_EQ(Front()->GetMode(), 1);
                               EXPECT_EQ(Caption(), "Canceling ...");
                               EXPECT_FALSE(Shown(Dialog::kHeading));
                               EXPECT_EQ(PictureBitmap(), "5612");
                               EXPECT_EQ(Text(Dialog::kValue), "Mainfall");
                               EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Method:\nDirection");
                               CModalScript::Key(VK_ESCAPE);
                             })},
                             UINT{20084});
  EXPECT_EQ(result, IDCANCEL);
  host::PumpMessages();
  EXPECT_TRUE(m_handlers.m_requests.empty());
  EXPECT_TRUE(m_handlers.m_updates.empty()) << "nothing to cancel";
}

TEST_F(BenchRotationWordsCheck, BenchRotationScreenFollowsTheGuidanceMethodAndTheCurrentMemory) {
  // In the first row the current pair, memory 1, is {-0.03, 0.05}, while memory 0 and the slope
  // memory both begin with 0.05. The negative grade glyph thus shows that the dialog read the
  // current pair.
  const double up = 0.05, down = -0.03;
  const struct {
    const char* name;
    int method;
    int dualIndex;
    double slope;
    const char* bitmap;
    const char* value;
    const char* second;  // nullptr: hidden
  } cases[] = {
      {"dual slope, second memory", 14, 1, up, "5291", "Grade ( %lneggrade )", "Cross slope\n    ( %lcross )"},
      {"slope, falling", 13, 0, down, "5488", "Grade ( %lneggrade )", nullptr},
      {"profile", 15, 0, up, "5488", "Profile Direction", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      store::CChangeSet changes;
      m_guidance.SetVerticalGuidanceMethod(c.method, &changes);
      m_guidance.SetDualSlopeMemories({{up, down}, {down, up}}, &changes);
      m_guidance.SetCurrentDualSlopeMemoryIndex(c.dualIndex, &changes);
      m_guidance.SetSlopeMemories({c.slope}, &changes);
      m_guidance.SetCurrentSlopeMemoryIndex(0, &changes);
    }
    // Stops the test if the slope memory did not take the value, since wrong glyphs would
    // otherwise look like an error in the dialog.
    ASSERT_DOUBLE_EQ(m_guidance.GetCurrentSlopeMemoryValue(), c.slope);
    Run({Opened([&] {
          EXPECT_EQ(PictureBitmap(), c.bitmap);
          EXPECT_EQ(Text(Dialog::kValue), c.value);
          EXPECT_EQ(Shown(Dialog::kSecondValue), c.second != nullptr);
          if (c.second) {
            EXPECT_EQ(Text(Dialog::kSecondValue), c.second);
          }
          CModalScript::Key(VK_ESCAPE);
        })},
        Dialog::kBenchRotationCaption);
  }
  EXPECT_FALSE(m_registry->Log().Contains("Wrong guidance method"));
}

TEST_F(BenchRotationWordsCheck, BenchRotationUnderAnotherMethodIsLoggedAsAnError) {
  SetMethod(7);
  Run({Opened([] { CModalScript::Key(VK_ESCAPE); })}, Dialog::kBenchRotationCaption);
  EXPECT_TRUE(m_registry->Log().Contains("ERROR - Wrong guidance method: 7"));
}

// Type 79 needs both conditions. The first row fails on the machine and the third on the method,
// and both send type 73; only the second meets both. The first two share caption 252, so the
// caption does not decide the type.
TEST_F(BenchRotationWordsCheck, OkSendsTheDirectionRequestOnlyOnA3DLiteMachineInAPlaneMethod) {
  const struct {
    const char* name;
    bool lite;
    int method;
    UINT caption;
    LONG type;
    const char* message;
  } cases[] = {
      {"not lite, plane method", false, 16, 252, 73, "Benching ..."},
      {"lite, last plane method", true, 19, 252, 79, "Setting Direction..."},
      {"lite, bench method", true, 15, 226, 73, "Benching ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::Is3DLite, c.lite);
    SetMethod(c.method);
    // Requests from the previous row would spoil the count of exactly one.
    m_handlers.m_requests.clear();
    const INT_PTR result =
        Run({Opened([&] {
              CModalScript::Key(VK_RETURN);
              host::PumpMessages();
              ASSERT_EQ(m_handlers.m_requests.size(), 1u);
              EXPECT_EQ(m_handlers.Last().GetType(), c.type);
              EXPECT_EQ(m_handlers.Last().GetArgument(), 2);
              EXPECT_EQ(m_handlers.Last().GetTimeoutMessage()->GetInterval(), 10000u);
              EXPECT_EQ(ShownMessage(), std::make_pair(std::string(c.message), std::string("Press Esc to cancel.")));
              // Answer 0 closes the dialog with IDOK; answer 1, used in the next test, leaves it
              // open.
              m_handlers.Answer(0);
            })},
            c.caption);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(HasChange62());
    // A progress message can outlast its dialog, and one left on screen could be the topmost
    // message that the next row reads.
    WaitOutMessages();
  }
}

// Esc after a failed answer: the cancel goes at once, the progress message stays for its minimum
// time, then "Canceling ..." for its own, and only then does the dialog close; OK sends nothing
// meanwhile.
TEST_F(BenchRotationWordsCheck, EscShowsCancelingForItsMinimumTimeBeforeClosing) {
  SetMethod(14);
  const INT_PTR result = Run({Opened([&] {
                                CModalScript::Key(VK_RETURN);
                                host::PumpMessages();
                                ASSERT_EQ(m_handlers.m_requests.size(), 1u);
                                m_handlers.Answer(1);
                              }),
                              {"still open after the failure", [] { return Front() != nullptr; },
                               [&] {
                                 // A failed answer does not end the request: the dialog still
                                 // counts it as sent and keeps the message up, which is why Esc
                                 // has something to cancel.
                                 EXPECT_TRUE(Front()->IsRequestSent());
                                 EXPECT_EQ(ShownMessage().first, "Benching ...");
                                 CModalScript::Key(VK_ESCAPE);
                                 host::PumpMessages();
                                 ASSERT_EQ(m_handlers.m_updates.size(), 1u);
                                 EXPECT_EQ(m_handlers.m_updates[0], std::make_pair(LONG{0}, m_handlers.Last().GetId()));
                                 ASSERT_NE(Front(), nullptr) << "closed before the messages had their time";
                                 EXPECT_EQ(ShownMessage().first, "Benching ...");
                                 int advanced = 0;
                                 // Each check moves the driven clock 50 ms before looking, so a
                                 // message that gives way at exactly 1000 ms is seen on the 20th
                                 // step with advanced at 1000.
                                 ASSERT_TRUE(testing::Pump([&] {
                                   m_timers.Advance(50);
                                   advanced += 50;
                                   return ShownMessage().first == "Canceling ...";
                                 }));
                                 EXPECT_GE(advanced, 1000);
                                 ASSERT_NE(Front(), nullptr);
                                 // While "Canceling ..." is up both keys must be dead: a second OK
                                 // would add a request and a second Esc an update, so both counts
                                 // have to stay at one.
                                 CModalScript::Key(VK_RETURN);
                                 CModalScript::Key(VK_ESCAPE);
                                 host::PumpMessages();
                                 EXPECT_EQ(m_handlers.m_requests.size(), 1u);
                                 EXPECT_EQ(m_handlers.m_updates.size(), 1u);
                                 // Counted from zero again, so that the second message has to last
                                 // its own 1000 ms and not a share of the first one's.
                                 advanced = 0;
                                 ASSERT_TRUE(testing::Pump([&] {
                                   m_timers.Advance(50);
                                   advanced += 50;
                                   return !Front() || !Front()->IsRequestSent();
                                 }));
                                 EXPECT_GE(advanced, 1000);
                               }}},
                             Dialog::kBenchRotationCaption);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(HasChange62());
}

// The direction method's key ends the dialog with 8 and the two-point screen comes back in its
// place, with the dialog run as the program runs it.
TEST_F(BenchRotationWordsCheck, TheMethodKeyLeavesForTheTwoPointScreen) {
  SetMethod(16);
  // Takes the result of each run of the direction dialog, so the last check proves both that there
  // was one run and that it ended with 8.
  std::vector<INT_PTR> ended;
  // The runner calls the real RunBenchRotationDialog and passes its result back unchanged, so the
  // calling code reacts to the 8 as usual while the test keeps a copy.
  lite::SetDirectionMethodRunner([&](UINT caption) {
    const INT_PTR result = RunBenchRotationDialog(caption);
    ended.push_back(result);
    return result;
  });
  auto twoPoints = [] { return CModalScript::FrontPage<lite::CLSPSetDirectionDialog>() != nullptr; };
  guidance::testing::RunScripted(lite::RunSetDirectionDialog,
                                 {{"two points", twoPoints, [] { CModalScript::Key(VK_F6); }},
                                  {"direction", [] { return Front() != nullptr; },
                                   [] {
                                     EXPECT_EQ(Caption(), "Set Direction");
                                     CModalScript::Key(VK_F6);
                                   }},
                                  {"two points again", twoPoints, [] { CModalScript::Key(VK_ESCAPE); }}});
  EXPECT_EQ(ended, std::vector<INT_PTR>{8});
}

}  // namespace
}  // namespace bench

// The controller output calibration: the slider tables, Set Null's drive as the receiving
// interfaces see it on the virtual tick (start at null, limits, Cancel back to the initial null
// and out, renewal and a stalled UI thread), the drive keys on a paver and a kerb-and-gutter
// output, the momentary key's time-out, Measure Offset's range message, the menu, and the
// screens.

#include "Kavren/setup/ControllerOutputCalibration.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/paver/PaverControlSystemInterface.h"
#include "Kavren/settings/ControllerOutputKeys.h"
#include "Kavren/setup/testing/SetupDialogTest.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/mfc/Wnd.h"
#include "host/user/UserHost.h"
#include "settings/testing/KeyRangeExpectations.h"

namespace setup::CCalibrateControllerOutputs {
namespace {

using namespace setup::testing;
using CKerb = kavren::CKerbAndGutterControlSystemInterface;

// Hands every published drive record to a function on the publishing thread, as the interface
// takes it on its own.
class CDriveForwarder : public CMessageTrigger {
 public:
  // The base subscription is made in the body, after m_take has been set, because a record may
  // come in as soon as it stands.
  explicit CDriveForwarder(std::function<void(std::shared_ptr<const CDirectValveDrive>)> take)
      : m_take(std::move(take)) {
    SubscribeToMessage<CDirectValveDrive>(this);
  }
  // The body runs before m_take is destroyed, so the subscription goes first and no later record
  // is handed to a function that no longer exists.
  ~CDriveForwarder() override { UnsubscribeFromMessage<CDirectValveDrive>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDirectValveDrive> payload) override { m_take(std::move(payload)); }

 private:
  std::function<void(std::shared_ptr<const CDirectValveDrive>)> m_take;
};

// A key going down or up on the keypad, handed to the dialog as its message loop would.
void KeypadKey(BYTE key, bool down) {
  // The injected key is collected from the message queue below. The filter takes keyboard messages
  // alone, so timer messages stay queued, and the loop ends when no key message is left.
  host::InjectKey(key, down);
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    // A message that a window takes during pre-translation is not dispatched a second time.
    if (host::PreTranslateChain(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// A paver interface that keeps what it sends to the 2D system.
class CRecordingPaver : public kavren::CPaverControlSystemInterface {
 public:
  CRecordingPaver() : kavren::CPaverControlSystemInterface(nullptr, nullptr) {}
  // Clears the last drive values, so a cycle that sends an ordinary solution cannot leave an old
  // drive behind for a later check.
  void Output2DValues(const C3DSolution&) override { m_sent = {}; }
  // Keeps the values of the latest call, whatever side it was made for.
  void SendToSide(int, const kavren::CPaverOutputValues& values, bool) override { m_sent = values; }
  kavren::CPaverOutputValues m_sent;
};

// Sets up a kerb machine with one interface on a virtual clock. A test calls ForwardToKerb when
// the interface has to receive what a dialog publishes, and reads the resulting output with
// DriveNow.
class ControllerOutputTest : public CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
    Keys().KerbMachineModel.Set(kavren::eQuillonQ36, nullptr);
    // The controller keys are selected for the same model before the interface for it is created.
    kavren::SelectKerbControllerKeys(kavren::eQuillonQ36);
    // The size of the deviation a paver is given while a drive key is held.
    // DriveKeysAtTheReceivingInterfaces expects it back as -0.05 or 0.05.
    Keys().PaverOutputTestGradeDeviation.SetValue(0.05, nullptr);
    Keys().PaverMastSelected.SetValue(1, nullptr);
    m_pKerb = kavren::CreateKerbControlInterface(kavren::eQuillonQ36, nullptr, nullptr);
  }
  void TearDown() override {
    // The forwarder's function calls into m_pKerb, so it has to be gone before the interface is
    // released.
    m_forwarder.reset();
    m_pKerb.reset();
    CSetupDialogTest::TearDown();
  }
  // Forwards the records to the kerb interface; on the empty record the interface first runs a
  // cycle, so the test sees what the output was left at before direct drive ended.
  void ForwardToKerb() {
    m_forwarder = std::make_unique<CDriveForwarder>([this](std::shared_ptr<const CDirectValveDrive> record) {
      // The lock is held until the interface has taken the record. Once Records() shows the new
      // count, the interface has therefore processed that record too.
      std::lock_guard<std::mutex> guard(m_mutex);
      if (record->IsEmpty()) m_nDriveAtEnd = DriveNow(CKerb::eFrontGrade);
      ++m_nRecords;
      m_pKerb->ProcessMessage(record);
    });
  }
  // One cycle of the interface for the output, without a new deviation: its signed drive.
  int32_t DriveNow(int32_t kind) {
    // Time is taken from the virtual clock, so advancing m_timers is what ages a direct drive for
    // the interface. The container is needed for the call and then dropped; the tests use the
    // returned value.
    CKerb::ControllerChannel channel = m_pKerb->GetChannel(kind);
    CValveDriveContainer container;
    return m_pKerb->DriveController(m_timers.Now(), 0.004, channel, container);
  }
  int Records() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nRecords;
  }
  // Title and controller are fixed to the front grade, so keys should be that controller's group.
  // It is held by reference and has to outlive the run.
  INT_PTR RunSetNull(const kavren::CControllerOutputKeys& keys, std::vector<CScriptStep> steps) {
    return Run(
        [&keys] {
          CSetNullDialog dialog("Front Grade", keys, eFrontGrade);
          return dialog.Run();
        },
        std::move(steps));
  }

  // The clock behind both the dialogs' timers and DriveNow. It moves when a test calls Advance,
  // which makes time-outs exact.
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<CKerb> m_pKerb;
  std::unique_ptr<CDriveForwarder> m_forwarder;
  std::mutex m_mutex;
  // Records forwarded so far, the empty one included. Guarded by m_mutex, as the publishing thread
  // counts and the test reads.
  int m_nRecords = 0;
  // The front grade's drive just before the interface took the empty record; it stays 0 if none
  // arrives.
  int32_t m_nDriveAtEnd = 0;
};

TEST_F(ControllerOutputTest, EveryControllersKeysHaveTheirDefaultsAndLimits) {
  // The same defaults and limits hold for the five indices, so a controller added with other
  // values needs a check of its own.
  for (int32_t index : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(index);
    const kavren::CControllerOutputKeys& keys = CCalibrateControllerOutputs::KeysOf(index);
    ExpectKeyDefaultAndRange(keys.NullPoint, 0, -50, 50, 1);
    EXPECT_EQ(keys.MaxDrive.GetDefault(), 200);
    EXPECT_EQ(keys.MinDrive.GetDefault(), -200);
    ExpectKeyDefaultAndRange(keys.Gain, 0.5, 0.0, 1.0, 0.01);
  }
  const auto& offset = Keys().KerbFrontElevationSensorOffsetDistance;
  EXPECT_EQ(offset.GetName(), "Machine.CurbMachine.Dimensions.FrontElevationSensorOffsetDistance");
  ExpectKeyDefaultAndRange(offset, 3.0, 0.0, 20.0, 0.01);
  // Ties index 3 to the front grade and index 4 to the rear grade by the full key name, which the
  // loop above does not look at.
  EXPECT_EQ(CCalibrateControllerOutputs::KeysOf(3).NullPoint.GetName(),
            "Machine.CurbMachine.Controllers.FrontGrade.NullPoint");
  EXPECT_EQ(CCalibrateControllerOutputs::KeysOf(4).Gain.GetName(), "Machine.CurbMachine.Controllers.RearGrade.Gain");
}

TEST_F(ControllerOutputTest, SliderTables) {
  struct SNull {
    int key;
    int position;
    const char* shown;
  };
  // One position is one key unit counted from the minimum of -50, so -13 gives -13 + 50 = 37. The
  // text shows the position and not the key value.
  for (const SNull& c : {SNull{-50, 0, "0"}, SNull{50, 100, "100"}, SNull{0, 50, "50"}, SNull{-13, 37, "37"}}) {
    Keys().KerbFrontGrade.NullPoint.SetValue(c.key, nullptr);
    Run(
        [] {
          CSetNullDialog dialog("Front Grade", kavren::GetPavingKeys().KerbFrontGrade, eFrontGrade);
          return dialog.Run();
        },
        {Up("open", [c] {
          auto* dialog = Front<CSetNullDialog>();
          EXPECT_EQ(dialog->GetSlider().GetPosition(), c.position) << c.key;
          EXPECT_EQ(Text(CSetNullDialog::kPercent), c.shown) << c.key;
          // The drive gets the key value, not the position: for the third column's "37" the valve
          // is driven at -13.
          EXPECT_EQ(dialog->GetDrive().Get(), c.key) << "driven at the null point";
          // Nothing was moved, so Escape closes without the confirmation box and the script needs
          // no step for one.
          CModalScript::Key(VK_ESCAPE);
        })});
  }
  struct SGain {
    double key;
    int position;
    const char* shown;
  };
  // The table amounts to 0.005 of gain per position. 0.333 / 0.005 is 66.6, and the slider entry
  // adds 0.5 and truncates, which gives 67.
  for (const SGain& c : {SGain{0.5, 100, "100"}, SGain{1.0, 200, "200"}, SGain{0.0, 0, "0"}, SGain{0.333, 67, "67"}}) {
    // Written through KerbSlopeGeneric while the dialog is opened on CurrentSlope, so the test
    // passes as long as that group gives the same values.
    Keys().KerbSlopeGeneric.Gain.SetValue(c.key, nullptr);
    Run(
        [] {
          CCalibrateControllerDialog dialog("Slope", kavren::GetPavingKeys().CurrentSlope, eSlope);
          return dialog.DoModal();
        },
        {Up("open", [c] {
          auto* dialog = Front<CCalibrateControllerDialog>();
          EXPECT_EQ(dialog->GetSlider().GetPosition(), c.position) << c.key;
          EXPECT_EQ(Text(CCalibrateControllerDialog::kGainText), c.shown) << c.key;
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

TEST_F(ControllerOutputTest, DefaultAndOkWriteTheNullPointAndAnnounceItOnce) {
  // Starts away from the default, at position 62, so that the Default key makes a real change for
  // OK to write.
  Keys().KerbFrontGrade.NullPoint.SetValue(12, nullptr);
  const INT_PTR result = RunSetNull(Keys().KerbFrontGrade, {Up("default", [] {
                                      Front<CSetNullDialog>()->SoftkeyPressed(5);
                                      // The default null of 0 lies 50 units above the minimum of
                                      // -50.
                                      EXPECT_EQ(Front<CSetNullDialog>()->GetSlider().GetPosition(), 50);
                                      EXPECT_EQ(Text(CSetNullDialog::kPercent), "50");
                                      EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default");
                                      CModalScript::Key(VK_RETURN);
                                    })});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Keys().KerbFrontGrade.NullPoint.GetValue(), 0);
  // The whole list is compared, so a second announcement would fail the test as surely as a
  // missing one.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned>>{{kControllersChanged, 0}}));
}

TEST_F(ControllerOutputTest, SetNullDrivesTheValueWithinTheLimitsAndCancelReturnsToTheInitialNullBeforeLeaving) {
  Keys().KerbFrontGrade.NullPoint.SetValue(7, nullptr);
  Keys().KerbFrontGrade.MaxDrive.SetValue(20, nullptr);
  m_pKerb->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(42), 0}));
  // The output before a dialog has driven anything, kept so that the end of the test can show that
  // the interface has gone back to it.
  const int32_t guided = DriveNow(CKerb::eFrontGrade);
  ForwardToKerb();
  RunSetNull(Keys().KerbFrontGrade, {Up("move",
                                        [this] {
                                          EXPECT_EQ(DriveNow(CKerb::eFrontGrade), 7) << "starts at the null point";
                                          Front<CSetNullDialog>()->GetSlider().SetPosition(65);  // key value 15
                                          EXPECT_EQ(DriveNow(CKerb::eFrontGrade), 15);
                                          Front<CSetNullDialog>()->GetSlider().SetPosition(90);  // 40, over MaxDrive
                                          // MaxDrive limits what is driven and not where the
                                          // slider can stand: the slider is at 40 while the output
                                          // stays at 20.
                                          EXPECT_EQ(DriveNow(CKerb::eFrontGrade), 20);
                                          // The value is no longer the initial 7, so Escape brings
                                          // up the confirmation box that the next step answers
                                          // with Return.
                                          CModalScript::Key(VK_ESCAPE);
                                        }),
                                     BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  // This would be 20, the last limited drive, if the dialog ended direct drive without first going
  // back to the initial null.
  EXPECT_EQ(m_nDriveAtEnd, 7) << "the initial null, driven before direct drive ended";
  EXPECT_EQ(DriveNow(CKerb::eFrontGrade), guided) << "back under guidance";
  EXPECT_EQ(Keys().KerbFrontGrade.NullPoint.GetValue(), 7);
  EXPECT_TRUE(Changes().empty());
}

TEST_F(ControllerOutputTest, TheDialogRenewsTheDriveAndAStalledUiThreadStopsTheValve) {
  const int32_t guided = DriveNow(CKerb::eFrontGrade);
  ForwardToKerb();
  RunSetNull(Keys().KerbFrontGrade, {Up("drive", [this, guided] {
               // The dialog's timer has to be scheduled before the clock is advanced, or the first
               // advance could pass without a renewal falling due.
               ASSERT_TRUE(m_timers.WaitForScheduled(1));
               Front<CSetNullDialog>()->GetSlider().SetPosition(80);  // 30
               // Ten rounds of 201 ms come to 2010 ms, several times the 500 ms after which a
               // drive that is not renewed ends. The output can stay at 30 only because renewals
               // arrive.
               for (int i = 0; i < 10; ++i) {
                 // Read before the clock moves, so that the renewal caused by this advance is
                 // counted as a new one.
                 const int before = Records();
                 m_timers.Advance(201);
                 // The step itself runs on the UI thread, so it has to pump messages for the
                 // dialog's timer to be handled.
                 EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return Records() > before; }));
                 EXPECT_EQ(DriveNow(CKerb::eFrontGrade), 30) << "renewed, at " << i;
               }
               // The UI thread stops here (this step runs on it): no renewal for 500 ms.
               m_timers.Advance(500);
               // DriveNow asks the interface directly and pumps nothing, so the dialog gets no
               // chance to renew before the check.
               EXPECT_EQ(DriveNow(CKerb::eFrontGrade), guided) << "the interface ended the drive";
               // Return rather than Escape: the slider was moved, so Escape would ask for
               // confirmation, and the script has no step for that box.
               CModalScript::Key(VK_RETURN);
             })});
}

TEST_F(ControllerOutputTest, DriveKeysAtTheReceivingInterfaces) {
  struct SCase {
    const char* what;
    bool paver;
    int direction;
    bool inverted;
    int32_t drive;
  };
  // Direction 1 adds the magnitude, 0 subtracts it and 2 goes to the null value. Inverting changes
  // the sign, so "grade up" with direction 0 gives -200 and its inverted row 200, while a null of
  // 0 stays 0.
  const SCase cases[] = {
      {"paver up", true, 1, false, 200},   {"paver up, inverted", true, 1, true, -200},
      {"grade up", false, 0, false, -200}, {"grade up, inverted", false, 0, true, 200},
      {"null key", false, 2, true, 0},
  };
  for (const SCase& c : cases) {
    // A new paver for each row, so no drive or sent value is carried over from the row before.
    CRecordingPaver paver;
    const int32_t controller = c.paver ? kavren::CPaverControlSystemInterface::kLeftElevationController : eFrontGrade;
    // Declared after the paver it refers to, so it is destroyed, and with that unsubscribed,
    // first.
    CDriveForwarder forwarder([&](std::shared_ptr<const CDirectValveDrive> record) {
      if (c.paver)
        paver.ProcessMessage(record);
      else
        m_pKerb->ProcessMessage(record);
    });
    Run(
        [&] {
          // CDirectDrive takes the controller, the null value, the inversion, the magnitude of a
          // key press and then the lower and upper drive limits.
          CDirectDriveDialog dialog(CListPage::kDialogId,
                                    std::make_unique<CDirectDrive>(controller, 0, c.inverted, 200, -200, 200));
          // The third argument tells whether the key latches; false makes it momentary, so the
          // drive falls back on release.
          dialog.AddDriveSoftkey(0, c.direction, false, "Drive");
          // Drive keys and blanks together make up six softkeys here and in the other tests.
          dialog.AddBlankSoftkeys(5);
          return dialog.Run();
        },
        {Up("press", [&] {
          Front<CDirectDriveDialog>()->SoftkeyPressed(0);
          if (c.paver) {
            // The paver interface has to be given a solution before it sends anything, whereas the
            // kerb interface can be asked for its drive directly.
            paver.ProcessSolution(C3DSolution{});
            // Up asks the 2D system to raise: a negative deviation.
            const double expected = c.drive > 0 ? -0.05 : (c.drive < 0 ? 0.05 : kNoValue);
            EXPECT_EQ(paver.m_sent.elevation, expected) << c.what;
          } else {
            EXPECT_EQ(DriveNow(CKerb::eFrontGrade), c.drive) << c.what;
          }
          Front<CDirectDriveDialog>()->SoftkeyReleased(0);
          EXPECT_EQ(Front<CDirectDriveDialog>()->GetDrive().Get(), 0) << "released: the null value";
          CModalScript::Key(VK_ESCAPE);
        })});
    // Looked at after Run has returned but with the forwarder still subscribed, so the record that
    // ends the drive has had its way to the interface.
    EXPECT_FALSE(paver.IsDirectDriveActive()) << c.what;
  }
}

TEST_F(ControllerOutputTest, AMomentaryKeyWithoutRepeatOrReleaseFor500MsCountsAsReleasedAndALatchingOneStays) {
  Run(
      [] {
        // A null of 5 and a magnitude of 200 within -200 to 200 show both cases: up would be 205
        // and is held to 200, down is -195 and fits.
        CDirectDriveDialog dialog(CListPage::kDialogId, std::make_unique<CDirectDrive>(3, 5, false, 200, -200, 200));
        // Two momentary up keys with a latching down key between them. The third is the one that
        // VK_F3 works on the keypad below.
        dialog.AddDriveSoftkey(0, 1, false, "Up")
            .AddDriveSoftkey(0, 0, true, "Down")
            .AddDriveSoftkey(0, 1, false, "Held");
        dialog.AddBlankSoftkeys(3);
        return dialog.Run();
      },
      {Up("press", [this] {
        auto* dialog = Front<CDirectDriveDialog>();
        ASSERT_TRUE(m_timers.WaitForScheduled(1));
        // A press whose release is lost.
        dialog->SoftkeyPressed(0);
        EXPECT_EQ(dialog->GetDrive().Get(), 200) << "5 + 200, held to MaxDrive";
        // Two advances come to 402 ms, still under the 500 ms limit, so the lost release must not
        // count yet.
        for (int i = 0; i < 2; ++i) {
          m_timers.Advance(201);
          // The drive is expected to stay as it is, so there is no outcome to wait for and the
          // condition holds at once.
          ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
        }
        EXPECT_EQ(dialog->GetDrive().Get(), 200) << "402 ms";
        // The third advance brings the total to 603 ms, past the limit.
        m_timers.Advance(201);
        // The time-out goes back to the null value of 5 and not to 0.
        EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([dialog] { return dialog->GetDrive().Get() == 5; }));
        // The latching key stays after its release.
        dialog->SoftkeyPressed(1);
        dialog->SoftkeyReleased(1);
        // 5 - 200 = -195, which lies inside the limits and is driven as it is.
        EXPECT_EQ(dialog->GetDrive().Get(), -195);
        // A key held down on the keypad keeps driving.
        KeypadKey(VK_F3, true);
        // The momentary key takes over from the latched -195.
        EXPECT_EQ(dialog->GetDrive().Get(), 200);
        // Five advances come to 1005 ms, twice the time-out. The test injects a single key-down,
        // so it is the key still being down that keeps the drive going.
        for (int i = 0; i < 5; ++i) {
          m_timers.Advance(201);
          ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
        }
        EXPECT_EQ(dialog->GetDrive().Get(), 200) << "held for a second";
        KeypadKey(VK_F3, false);
        // Releasing goes back to the null value, not to the -195 that was latched before.
        EXPECT_EQ(dialog->GetDrive().Get(), 5);
        CModalScript::Key(VK_ESCAPE);
      })});
}

TEST_F(ControllerOutputTest, ADriveEndsWhenItsOwnerGoesWithoutEndingIt) {
  // Created before the drive, so that the record published by Start is collected as well.
  CPublishedMessages<CDirectValveDrive> records;
  {
    // The scope ends without the drive being told to stop, so its destructor has to publish the
    // empty record.
    CDirectDrive drive(4, 0, false, 200, -200, 200);
    drive.Start();
  }
  // Exactly two: the record from Start and the empty one. WaitFor counts them from 1.
  ASSERT_EQ(records.Count(), 2u);
  EXPECT_EQ(records.WaitFor(1)->GetController(), 4);
  EXPECT_TRUE(records.WaitFor(2)->IsEmpty());
}

TEST_F(ControllerOutputTest, MeasureOffsetRefusesAValueOutsideTheKeysLimits) {
  const INT_PTR result = Run(
      [] {
        // The qualified name picks the menu; a plain Run in here would mean the fixture's script
        // runner.
        CCalibrateControllerOutputs::Run();
        return INT_PTR{IDOK};
      },
      {Up("controllers", [] { CModalScript::Key(VK_RETURN); }),
       Up("items",
          [] {
            // Row 2 of the items is Measure Offset, as the menu test below lists them.
            Front<CListPage>()->GetDlgItem(CListPage::kList)->SendMessage(LB_SETCURSEL, 2);
            CModalScript::Key(VK_RETURN);
          }),
       Up("type",
          [] {
            EXPECT_EQ(Text(CMeasureOffset::kEdit), "3.000");
            EXPECT_EQ(Text(CMeasureOffset::kUnits), "m");
            // Above the key's maximum of 20, so Return has to bring up the range message instead
            // of writing the value.
            Type(CMeasureOffset::kEdit, "25");
            CModalScript::Key(VK_RETURN);
          }),
       BoxTitled(" ",
                 [] {
                   EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                             "The offset value must be between 0.0 and 20.0.");
                   // Closing the message leaves the offset dialog open, which is why the next step
                   // can type into it again.
                   CModalScript::Key(VK_RETURN);
                 }),
       Up("again",
          [] {
            Type(CMeasureOffset::kEdit, "4.5");
            CModalScript::Key(VK_RETURN);
          }),
       Up("items again", [] { CModalScript::Key(VK_ESCAPE); }),
       Up("controllers again", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(result, IDOK);
  EXPECT_DOUBLE_EQ(Keys().KerbFrontElevationSensorOffsetDistance.GetValue(), 4.5);
  // The refused 25 announces nothing; the single change belongs to the 4.5.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned>>{{kControllersChanged, 0}}));
}

TEST_F(ControllerOutputTest, TheMenuAnnouncesANewSensitivityOnOkOnly) {
  // 0.5 puts the slider at 100, so moving it to 150 below is a change.
  Keys().KerbFrontGrade.Gain.SetValue(0.5, nullptr);
  auto run = [this](int key) {
    std::vector<CScriptStep> steps{Up("controllers", [] { CModalScript::Key(VK_RETURN); }),
                                   Up("items",
                                      [] {
                                        Front<CListPage>()->GetDlgItem(CListPage::kList)->SendMessage(LB_SETCURSEL, 1);
                                        CModalScript::Key(VK_RETURN);
                                      }),
                                   Up("sensitivity", [key] {
                                     // 150 positions of 0.005 each make the 0.75 that is expected
                                     // after OK.
                                     Front<CCalibrateControllerDialog>()->GetSlider().SetPosition(150);
                                     EXPECT_EQ(Text(CCalibrateControllerDialog::kGainText), "150");
                                     CModalScript::Key(static_cast<BYTE>(key));
                                   })};
    // Leaving a changed dialog with Escape asks for confirmation first. The step has to stand
    // between the sensitivity step and the return to the items, since the script follows the order
    // in which windows open.
    if (key == VK_ESCAPE) steps.push_back(BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }));
    steps.push_back(Up("items again", [] { CModalScript::Key(VK_ESCAPE); }));
    steps.push_back(Up("controllers again", [] { CModalScript::Key(VK_ESCAPE); }));
    Run(
        [] {
          CCalibrateControllerOutputs::Run();
          return INT_PTR{0};
        },
        std::move(steps));
  };
  run(VK_RETURN);
  EXPECT_DOUBLE_EQ(Keys().KerbFrontGrade.Gain.GetValue(), 0.75);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned>>{{kControllersChanged, 0}}));
  // Back to the starting value, so that position 150 counts as a change in the second run too.
  Keys().KerbFrontGrade.Gain.SetValue(0.5, nullptr);
  run(VK_ESCAPE);
  EXPECT_DOUBLE_EQ(Keys().KerbFrontGrade.Gain.GetValue(), 0.5);
  // The first run's announcement was checked above, so an empty list means the cancelled run added
  // none.
  EXPECT_TRUE(Changes().empty());
}

TEST_F(ControllerOutputTest, TheMenuListsTheModelsControllersAndOpensNothingOnAPaver) {
  std::vector<std::string> seen;
  // Turns the list in front into one string: each row followed by a semicolon, then "@" and the
  // selected row, as in "Set Null;Adjust Sensitivity;Measure Offset;@0".
  auto list = [&seen] {
    std::string texts;
    CListBox* box = static_cast<CListBox*>(FrontWnd()->GetDlgItem(CListPage::kList));
    for (int i = 0; i < box->GetCount(); ++i) {
      CString text;
      box->GetText(i, text);
      texts += std::string(text) + ";";
    }
    seen.push_back(texts + "@" + std::to_string(box->GetCurSel()));
  };
  Run(
      [] {
        CCalibrateControllerOutputs::Run();
        return INT_PTR{0};
      },
      {Up("controllers",
          [&] {
            list();
            // Return takes the preselected row 0, so the script goes on to Front Grade and from
            // there to Set Null.
            CModalScript::Key(VK_RETURN);
          }),
       Up("items",
          [&] {
            list();
            CModalScript::Key(VK_RETURN);
          }),
       Up("set null",
          [] {
            EXPECT_NE(Front<CSetNullDialog>(), nullptr);
            CModalScript::Key(VK_ESCAPE);
          }),
       Up("items again",
          [] {
            EXPECT_NE(Front<CListPage>(), nullptr) << "the list stays";
            CModalScript::Key(VK_ESCAPE);
          }),
       Up("controllers again", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Front Grade;Rear Grade;Front Steering;Rear Steering;Slope;@0",
                      "Set Null;Adjust Sensitivity;Measure Offset;@0",
                  }));
  // This model has a single steering controller, so its list has four rows and plain Steering
  // stands at index 2.
  EXPECT_EQ(ControllersOfModel(kavren::eBrenmarkSF5B).size(), 4u);
  EXPECT_EQ(ControllersOfModel(kavren::eBrenmarkSF5B)[2].name, kSteeringText);

  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  CCalibrateControllerOutputs::Run();  // returns at once: no dialog, no script needed
}

TEST_F(ControllerOutputTest, Screens) {
  // A null off the default puts the slider at position 40, so the picture shows it away from the
  // centre.
  Keys().KerbFrontGrade.NullPoint.SetValue(-10, nullptr);
  RunSetNull(Keys().KerbFrontGrade, {Up("shot", [] {
               ExpectScreen("controller_set_null.png");
               CModalScript::Key(VK_ESCAPE);
             })});
  Run(
      [] {
        CCalibrateSteeringBase dialog("Front Steering", kavren::GetPavingKeys().CurrentFrontSteering);
        return dialog.DoModal();
      },
      {Up("shot", [] {
        ExpectScreen("controller_sensitivity.png");
        CModalScript::Key(VK_ESCAPE);
      })});
  Run(
      [] {
        CMeasureOffset dialog("Front Grade", kavren::GetPavingKeys().KerbFrontElevationSensorOffsetDistance);
        return dialog.DoModal();
      },
      {Up("shot", [] {
        ExpectScreen("controller_measure_offset.png");
        CModalScript::Key(VK_ESCAPE);
      })});
  Run(
      [] {
        CCalibrateControllerOutputs::Run();
        return INT_PTR{0};
      },
      {Up("shot", [] {
        ExpectScreen("controller_list.png");
        CModalScript::Key(VK_ESCAPE);
      })});
}

// The controllers each model lists, the grade groups' key names and the default values of a group.
TEST_F(ControllerOutputTest, ControllersOfEachModelAndTheGradeGroups) {
  const std::vector<UINT> twoSteering = {kFrontGradeText, kRearGradeText, kFrontSteeringText, kRearSteeringText,
                                         kSlopeText};
  const std::vector<UINT> oneSteering = {kFrontGradeText, kRearGradeText, kSteeringText, kSlopeText};
  for (int model : {0, 1, 2, 3}) {
    std::vector<UINT> names;
    for (const SController& c : ControllersOfModel(model)) names.push_back(c.name);
    // Models 1 and 2 steer at the front and the rear and list five controllers, the other two list
    // four.
    EXPECT_EQ(names, (model == 1 || model == 2) ? twoSteering : oneSteering) << model;
  }
  const auto controllers = ControllersOfModel(1);
  std::vector<int32_t> indices;
  for (const SController& c : controllers) indices.push_back(c.index);
  // The order of the list is not the order of the indices: the first row, Front Grade, has index
  // 3. A row number must therefore not be used as a controller index.
  EXPECT_EQ(indices, (std::vector<int32_t>{3, 4, 0, 1, 2}));
  EXPECT_EQ(KeysOf(eFrontGrade).NullPoint.GetName(), "Machine.CurbMachine.Controllers.FrontGrade.NullPoint");
  EXPECT_EQ(KeysOf(eRearGrade).Gain.GetName(), "Machine.CurbMachine.Controllers.RearGrade.Gain");
  // Reads the current value, not the declared default, so it also shows that nothing in the
  // fixture's setup has changed the group.
  EXPECT_EQ(KeysOf(eRearGrade).MaxDrive.GetValue(), 200);
  EXPECT_EQ(KeysOf(eRearGrade).MinDrive.GetValue(), -200);
  EXPECT_DOUBLE_EQ(KeysOf(eRearGrade).Gain.GetValue(), 0.5);
}

// A drive key off a null value that is not 0: the magnitude is added to (direction 1) or taken
// from (direction 0) the null value, and releasing goes back to it.
TEST_F(ControllerOutputTest, DriveKeysMoveAboutANonZeroNull) {
  // Around a null of 5 with a magnitude of 30: 5 + 30 = 35, 5 - 30 = -25, and direction 2 gives
  // the 5 itself. All three lie within the limits, so no clamping hides an error.
  for (const auto& [direction, expected] : {std::pair{1, 35}, std::pair{0, -25}, std::pair{2, 5}}) {
    SCOPED_TRACE(direction);
    Run(
        [d = direction] {
          CDirectDriveDialog dialog(CListPage::kDialogId,
                                    std::make_unique<CDirectDrive>(eFrontGrade, 5, false, 30, -200, 200));
          dialog.AddDriveSoftkey(0, d, false, "Drive");
          dialog.AddBlankSoftkeys(5);
          return dialog.Run();
        },
        {Up("press", [e = expected] {
          Front<CDirectDriveDialog>()->SoftkeyPressed(0);
          EXPECT_EQ(Front<CDirectDriveDialog>()->GetDrive().Get(), e);
          Front<CDirectDriveDialog>()->SoftkeyReleased(0);
          EXPECT_EQ(Front<CDirectDriveDialog>()->GetDrive().Get(), 5);
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

}  // namespace
}  // namespace setup::CCalibrateControllerOutputs

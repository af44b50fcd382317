// The laser transmitter set-up headless: the bearing of two points and the plane's normal, the
// page walk from New to Finish (the direction page skipped for a level laser), checked typed
// values, "Here" only with a good position, the plan-view pick through the shared point, the two
// points refused when equal, a typed direction dropping the end point, and Esc's question.

#include "Kelvor/dialogs/setup/LaserTransmitterDialog.h"

#include <cmath>

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/views/SharedWorldPoint.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "host/testing/ScreenReference.h"

namespace setup {
namespace {

using ui::testing::BoxTitled;
using namespace regid;
using testing::CModalScript;
using testing::CScriptStep;
using ui::testing::ControlText;
using Sheet = CLaserTransmitterDialog;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CSelectionMode = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;
// The geometry functions take and return radians, so the tests use this to convert from and to
// degrees.
constexpr double kPi = 3.14159265358979323846;

// Bearings run clockwise from grid north, so they follow from the easting difference over the
// northing difference. The end point (200, 100) seen from (100, 100) is 100 east and 0 north,
// which gives 90 degrees.
TEST(LaserTransmitterGeometryTest, TwoPointBearingAndPlaneNormal) {
  const struct {
    // The start is (100, 100) in each case. The five ends cover north, east, south, west and one
    // diagonal, so swapped axes or a negative angle for the western half would show: west must
    // come out as 270, not -90.
    double e2, n2, degrees;
  } cases[] = {{100, 200, 0}, {200, 100, 90}, {100, 0, 180}, {0, 100, 270}, {200, 200, 45}};
  for (const auto& c : cases)
    EXPECT_NEAR(ComputeTwoPointDirection(100, 100, c.e2, c.n2) * 180 / kPi, c.degrees, 1e-9) << c.e2 << " " << c.n2;
  // Equal points have no bearing, and the answer must be the missing value rather than 0, which
  // would read as due north.
  EXPECT_EQ(ComputeTwoPointDirection(100, 100, 100, 100), kNoLaserValue);
  // One missing coordinate is enough to make the bearing missing, whether it belongs to the end
  // point or, as on the next line, to the start.
  EXPECT_EQ(ComputeTwoPointDirection(100, 100, kNoLaserValue, 200), kNoLaserValue);
  EXPECT_EQ(ComputeTwoPointDirection(kNoLaserValue, 100, 100, 200), kNoLaserValue);
  // With both angles zero the direction of 1.0 radian has no effect, and the normal is vertical.
  const C3DCoord level = ComputeLaserPlaneNormal(0, 0, 1.0);
  EXPECT_NEAR(level.z, 1.0, 1e-12);
  // A 10 % grade towards north: the normal leans south.
  const C3DCoord graded = ComputeLaserPlaneNormal(std::atan(0.1), 0, 0);
  // The unscaled normal is (0, -0.1, 1) with length sqrt(1.01), so y is about -0.0995. The grade
  // goes in as an angle, hence the atan(0.1) above.
  EXPECT_NEAR(graded.y, -0.1 / std::sqrt(1.01), 1e-9);
  EXPECT_NEAR(graded.x, 0, 1e-12);
  // A missing grade must not reach the trigonometry as 1e308; the plane falls back to level.
  EXPECT_EQ(ComputeLaserPlaneNormal(kNoLaserValue, 0, 0).z, 1.0);
  EXPECT_FALSE(IsAcceptedCoordinate(std::nan("")));
  // Half a metre above the upper limit is refused, while the next line shows that the lower limit
  // itself is accepted.
  EXPECT_FALSE(IsAcceptedCoordinate(15000000.5));
  EXPECT_TRUE(IsAcceptedCoordinate(-1000000));
}

// Grade, cross slope and direction together (worked independently): 10 % grade, 5 % cross slope,
// direction 30 degrees.
TEST(LaserTransmitterGeometryTest, PlaneNormalOfATiltedTurnedPlane) {
  // At 30 degrees the forward direction is (0.5, 0.866) and the one to its right is (0.866, -0.5).
  // Rising 0.1 forward and 0.05 to the right gives a slope of (0.0933, 0.0616), and dividing its
  // negative by sqrt(1.0125) gives the x and y below. This pins the sign of the cross slope:
  // positive rises to the right.
  const C3DCoord normal = ComputeLaserPlaneNormal(std::atan(0.1), std::atan(0.05), 30 * kPi / 180);
  EXPECT_NEAR(normal.x, -0.092723547791189, 1e-12);
  EXPECT_NEAR(normal.y, -0.061221096832389, 1e-12);
  EXPECT_NEAR(normal.z, 0.993807989999907, 1e-12);
}

// Runs the real sheet modally under a script of steps, then checks the stored settings and the
// published messages instead of the sheet's own members wherever the result is meant to outlast
// it.
class LaserTransmitterDialogTest : public testing::CSetupDialogTest {
 protected:
  // The latest position is a record shared by the whole process, so it is cleared under its lock.
  // Left in place, a position from one test could make "Here" appear in the next one that expects
  // no good position.
  ~LaserTransmitterDialogTest() override {
    std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CMachinePosition>::GetLock());
    KeepLatestMessage::GetLatest<CMachinePosition>::GetRecord() = {};
  }
  // Null when the front sheet is not the laser transmitter, which the step condition in On relies
  // on.
  static Sheet* Front() { return dynamic_cast<Sheet*>(CModalScript::FrontSheet()); }
  // The default type serves the common page calls; naming a derived page gives access to its own
  // members, such as the plan view's token. Front() is dereferenced unchecked, so call this only
  // from a step that runs while the sheet is in front.
  template <class Page = CLaserTransmitterPage>
  static Page* PageOf(int id) {
    return dynamic_cast<Page*>(Front()->GetPageById(id));
  }
  // The condition checks Front() before it asks for the page, so it is false rather than a null
  // access when no laser sheet is in front.
  static CScriptStep On(int page, std::function<void()> act) {
    return {"page " + std::to_string(page), [page] { return Front() && Front()->GetCurrentPageId() == page; },
            std::move(act)};
  }
  static std::string Text(int page, int control) { return ControlText(PageOf(page)->m_hWnd, control); }
  // Types into the page's edit, replacing its text.
  static void Enter(int page, int control, const std::string& text) {
    CWnd* edit = PageOf(page)->GetDlgItem(control);
    edit->SetWindowText("");
    Type(*edit, text);
  }
  // Builds a position stamped with the current tick, because the sheet takes only positions up to
  // 1000 ms old. The easting goes into x and the northing into y; the height of 10 plays no part
  // in these checks.
  static void KeepPosition(double e, double n, bool high) {
    auto position = std::make_shared<CMachinePosition>(GetCurrentTickCount());
    position->LeftPosition = C3DCoord{e, n, 10};
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(4, high ? 5 : 3);
    position->SetStatus(status);
    // The lock is taken once the position is complete, so readers see either the old record or the
    // finished new one.
    std::lock_guard<CCriticalSection> guard(KeepLatestMessage::GetLatest<CMachinePosition>::GetLock());
    KeepLatestMessage::GetLatest<CMachinePosition>::GetRecord() = {position, GetCurrentTickCount()};
  }
  // The script must exist before DoModal, which does not return until the sheet closes. Each call
  // makes a new sheet, so a second run in the same test starts from what the first one saved. A
  // step that was never reached fails the test with its name.
  INT_PTR RunSheet(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Sheet sheet(nullptr);
    const INT_PTR result = sheet.DoModal();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }
  // Reads from the settings, not from the sheet, with x as easting and y as northing.
  static C3DCoord Stored(const CRegEntryID& id) { return ReadCoord(ESection::eLasers, id); }
};

// Walks a new laser with zero slopes from summary to finish, with two refused northings on the
// way, then opens a second sheet to see the saved result.
TEST_F(LaserTransmitterDialogTest, NewLevelLaserSkipsTheDirectionAndFinishSavesAndAnnounces) {
  std::string direction;
  EXPECT_EQ(RunSheet({On(Sheet::eSummary, [] { CModalScript::Key(VK_F1); }),
                      On(Sheet::ePosition,
                         [] {
                           EXPECT_EQ(CModalScript::SoftkeyCaption(1), "");  // no good position: no "Here"
                           // Control 138 is the northing and 139 the easting. The easting of 100
                           // is typed only here and must survive both refusals, as the stored x
                           // shows at the end.
                           Enter(Sheet::ePosition, 138, "abc");
                           Enter(Sheet::ePosition, 139, "100");
                           CModalScript::Key(VK_RETURN);
                         }),
                      BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }),
                      On(Sheet::ePosition,
                         [] {
                           // This is a finite number, unlike the text before, but lies above the
                           // limit of 15000000 metres.
                           Enter(Sheet::ePosition, 138, "20000000");
                           CModalScript::Key(VK_RETURN);
                         }),
                      BoxTitled(" ",
                                [] {
                                  // The box must name the field at fault, since the page has two
                                  // similar edits.
                                  EXPECT_NE(CModalScript::FrontBox()->GetMessageText().find("Northing"),
                                            std::string::npos);
                                  CModalScript::Key(VK_RETURN);
                                }),
                      On(Sheet::ePosition,
                         [] {
                           Enter(Sheet::ePosition, 138, "200");
                           CModalScript::Key(VK_F6);
                         }),
                      On(Sheet::eGrade, [] { CModalScript::Key(VK_RETURN); }),
                      On(Sheet::eFinish, [] { CModalScript::Key(VK_F6); })}),
            IDOK);
  EXPECT_EQ(Stored(Lasers::LaserTransmitterPosition).x, 100);
  EXPECT_EQ(Stored(Lasers::LaserTransmitterPosition).y, 200);
  EXPECT_EQ(ReadDouble(ESection::eLasers, Lasers::LaserGrade), 0.0);
  EXPECT_EQ(Stored(Lasers::BenchPoint).x, kNoLaserValue);
  // Comparing with a one-element list also proves that the change was announced once, not once per
  // page.
  EXPECT_EQ(Changes(), std::vector<int>{Sheet::kConfigurationChange});
  // The summary of the saved laser: no slope, so no direction.
  EXPECT_EQ(RunSheet({On(Sheet::eSummary,
                         [&] {
                           // The text is copied out while the page still exists and is compared
                           // after the sheet has closed.
                           direction = Text(Sheet::eSummary, 668);
                           CModalScript::Paint();
                           host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                  "/kelvor/dialogs/laser_transmitter_summary.png");
                           // Nothing was edited, so Esc closes the sheet without the abandon
                           // question; a box here would leave the script with no matching step.
                           CModalScript::Key(VK_ESCAPE);
                         })}),
            IDCANCEL);
  EXPECT_EQ(direction, "N/A");
}

// Follows the start and end points through the record: two points set the direction, and a
// direction typed afterwards clears the end point but keeps the start.
TEST_F(LaserTransmitterDialogTest, TwoPointsGiveTheDirectionAndATypedDirectionDropsTheEndPoint) {
  EXPECT_EQ(RunSheet({On(Sheet::eSummary, [] { CModalScript::Key(VK_F2); }),
                      On(Sheet::ePosition,
                         [] {
                           Enter(Sheet::ePosition, 138, "10");
                           Enter(Sheet::ePosition, 139, "20");
                           CModalScript::Key(VK_RETURN);
                         }),
                      On(Sheet::eGrade,
                         [] {
                           // The grade is typed in percent: 1.5 becomes a slope of 0.015 and is
                           // stored as the angle atan(0.015). Being non-zero, it also brings up
                           // the direction page, which the level laser skips.
                           Enter(Sheet::eGrade, 152, "1.5");
                           CModalScript::Key(VK_RETURN);
                         }),
                      On(Sheet::eDirection, [] { CModalScript::Key(VK_F1); }),
                      On(Sheet::eTwoPoints,
                         [] {
                           // All four coordinates become 100, so each is valid alone and only the
                           // comparison of the two points can refuse them.
                           for (int id : {145, 146, 148, 149}) Enter(Sheet::eTwoPoints, id, "100");
                           CModalScript::Key(VK_RETURN);
                         }),
                      BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }),
                      On(Sheet::eTwoPoints,
                         [] {
                           Enter(Sheet::eTwoPoints, 149, "200");  // end easting: due east
                           CModalScript::Key(VK_RETURN);
                         }),
                      On(Sheet::eDirection,
                         [] {
                           EXPECT_EQ(Text(Sheet::eDirection, 599), "90");
                           // The end point is still in the record at this stage, which makes its
                           // absence after the save the effect of the typed 45.
                           EXPECT_EQ(Front()->Working().m_dEndE, 200);
                           Enter(Sheet::eDirection, 599, "45");
                           CModalScript::Key(VK_RETURN);
                         }),
                      On(Sheet::eFinish, [] { CModalScript::Key(VK_F6); })}),
            IDOK);
  EXPECT_NEAR(ReadDouble(ESection::eLasers, Lasers::Orientation), kPi / 4, 1e-9);
  EXPECT_NEAR(ReadDouble(ESection::eLasers, Lasers::LaserGrade), std::atan(0.015), 1e-12);
  EXPECT_EQ(Stored(Lasers::EndPoint).x, kNoLaserValue);
  EXPECT_EQ(Stored(Lasers::StartPoint).x, 100);
}

// Covers the two ways to fill the position without typing, then leaves through Esc to prove that
// neither reaches the settings.
TEST_F(LaserTransmitterDialogTest, HereTakesOnlyAGoodPositionAndThePlanViewPickComesBack) {
  KeepPosition(350, 450, true);
  // The collectors are made before the sheet runs, so that they catch what it publishes while it
  // is open.
  CPublishedMessages<CSelectionMode> modes;
  CPublishedMessages<CUIEvent> events;
  uint32_t token = 0;
  EXPECT_EQ(RunSheet({On(Sheet::eSummary, [] { CModalScript::Key(VK_F1); }),
                      On(Sheet::ePosition,
                         [] {
                           EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Here");
                           CModalScript::Key(VK_F2);
                           // The kept position is easting 350 and northing 450; different values
                           // show that the two edits are not swapped.
                           EXPECT_EQ(Text(Sheet::ePosition, 138), "450.000");
                           EXPECT_EQ(Text(Sheet::ePosition, 139), "350.000");
                           CModalScript::Key(VK_F3);
                         }),
                      On(Sheet::ePlanView,
                         [&] {
                           // The token is read while the page is up and kept outside the script,
                           // because the published messages are compared with it after the sheet
                           // has closed.
                           token = PageOf<CLaserTransmitterGraphicalSelection>(Sheet::ePlanView)->GetToken();
                           // OK before a pick is refused.
                           CModalScript::Key(VK_RETURN);
                         }),
                      BoxTitled("Warning", [] { CModalScript::Key(VK_RETURN); }),
                      On(Sheet::ePlanView,
                         [&] {
                           CModalScript::Key(VK_F1);
                           // The plan view writes the picked point into the shared one.
                           FindSharedWorldPoint(token)->Set(1234.5, 6789.25);
                           CModalScript::Key(VK_RETURN);
                           // OK after a pick does not leave the page at once. It waits for event
                           // 46, published next in place of the plan view; without it the page
                           // would go back after 4 ticks of 500 ms.
                           EXPECT_TRUE(PageOf<CLaserTransmitterGraphicalSelection>(Sheet::ePlanView)->IsWaiting());
                           PublishSimpleUIEvent(46, 0);
                         }),
                      On(Sheet::ePosition,
                         [] {
                           EXPECT_EQ(Text(Sheet::ePosition, 139), "1234.500");
                           // The record now differs from its reference copy, so Esc asks first.
                           // After Enter in the box the sheet is back on the summary, where a
                           // second Esc closes it without another question.
                           CModalScript::Key(VK_ESCAPE);
                         }),
                      BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }),
                      On(Sheet::eSummary, [] { CModalScript::Key(VK_ESCAPE); })}),
            IDCANCEL);
  // WaitFor counts from 1, so two messages must exist before the first and second are examined.
  ASSERT_GE(modes.Count(), 2u);
  EXPECT_EQ(modes.WaitFor(1)->GetEvent(), 2);
  EXPECT_EQ(modes.WaitFor(1)->GetParam(), token);
  EXPECT_EQ(modes.WaitFor(2)->GetEvent(), 0);
  // Other UI events may be published during the run, so the loop looks for event 31 with this
  // token at any place in the list.
  bool selected = false;
  for (size_t i = 1; i <= events.Count(); ++i)
    selected = selected || (events.WaitFor(i)->GetEvent() == 31 && events.WaitFor(i)->GetParam() == token);
  EXPECT_TRUE(selected);
  // Esc discarded everything: nothing stored, nothing announced.
  EXPECT_EQ(Stored(Lasers::LaserTransmitterPosition).x, kNoLaserValue);
  EXPECT_TRUE(Changes().empty());
}

}  // namespace
}  // namespace setup

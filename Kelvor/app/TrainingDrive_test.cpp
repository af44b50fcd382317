// The training machine driven over the sample site as an operator would: the whole program in
// training mode on the simulated dozer, the machine moved with its training keys and jumps, and
// at checkpoints the run screen's information lines (the main window's TEXTLINE records) and the
// built-in lightbar's LEDs held against the heights that the sample site's script computed from
// each design's own definition, the map's machine symbol and pan against the machine's place, and
// the cross-section's blade against its height over the design.
#include <gtest/gtest.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Kelvor/app/DeviceResponseMonitorServices.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/GuidanceSeen.h"
#include "Kelvor/app/testing/TrackedReplies.h"
#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "Kelvor/views/PlanViewMap.h"
#include "Kelvor/views/SectionView.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/testing/PtyPair.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "gnc/controls/ControlsStateManager.h"
#include "host/user/UserHost.h"

namespace {

class CDriveApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

// One information line: its label, value text and sign arrow as the screen shows them.
struct STextLine {
  std::string m_strLabel;
  std::string m_strValue;
  std::string m_strArrow;
};

// The quoted and plain fields of one TEXTLINE record, quotes removed.
std::vector<std::string> SplitRecord(const std::string& record) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && quoted && i + 1 < record.size()) {
      fields.back() += record.substr(i, 2);
      ++i;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::map<std::string, STextLine> ReadTextLines(CMainFrame* frame) {
  char answer[4096] = {};
  SendMessage(frame->m_hWnd, WM_GET_TEXT_ANSWER, sizeof answer, reinterpret_cast<LPARAM>(answer));
  std::map<std::string, STextLine> lines;
  std::istringstream in(answer);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TEXTLINE=", 0) != 0) continue;
    const std::vector<std::string> f = SplitRecord(line.substr(9));
    if (f.size() < 4) continue;
    lines[f[0]] = STextLine{f[2], f[3], f.size() > 5 ? f[5] : std::string()};
  }
  return lines;
}

// The value of a line and the step of its last shown decimal (its resolution).
bool ParseValue(const std::string& text, double* value, double* step) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  const size_t point = text.find('.');
  *step = point == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(text.size() - point - 1));
  return true;
}

struct SCheckHeight {
  std::string m_strFile;
  double m_dNorthing, m_dEasting, m_dElevation;
  std::string m_strWhat;
};

std::vector<SCheckHeight> ReadCheckHeights(const std::string& file) {
  std::ifstream in(std::string(QUENRIX_SAMPLE_SITE_DIR) + "/check-heights.txt");
  std::vector<SCheckHeight> heights;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    SCheckHeight h;
    fields >> h.m_strFile >> h.m_dNorthing >> h.m_dEasting >> h.m_dElevation;
    std::getline(fields, h.m_strWhat);
    if (h.m_strFile == file) heights.push_back(h);
  }
  return heights;
}

// The lightbar's LEDs for a vertical error (the guidance's cut/fill: the design's elevation less
// the tip's, so positive below the design) on a unit that is not inverted, by the bands of its
// scale (the table of the lightbar's patterns): the centre pair always, then further LEDs toward
// the side of the error. Beyond eight bands the pattern flashes on a dozer (see ExpectLightbar).
uint32_t ExpectedLeds(double error, double scale) {
  const bool high = error >= 0;
  const double a = std::fabs(error);
  uint32_t mask = 0x1800;
  if (a >= 0.5 * scale) mask |= high ? 0x6000 : 0x600;
  if (a >= scale) mask |= high ? 0x8000 : 0x100;
  if (a >= 1.5 * scale) mask |= high ? 0x38000 : 0x1C0;
  if (a >= 2 * scale) mask |= high ? 0x1C0000 : 0x38;
  if (a >= 4 * scale) mask |= high ? 0xE00000 : 0x7;
  return mask;
}

// The external lightbar as its units see the serial line: the LEDs each address was last told to
// light, from the frames' LED commands (0x0803: pairs of brightness and LED number; none: all
// off, on one unit or, at address 254, on every unit).
class CLightbarLine {
 public:
  void Take(const std::vector<BYTE>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    size_t at = 0;
    while (at + 8 <= m_bytes.size()) {
      if (m_bytes[at] != 0x6B || m_bytes[at + 1] != 0xD6) {
        ++at;
        continue;
      }
      const size_t length = m_bytes[at + 4], end = at + 8 + length + 2;
      if (end > m_bytes.size()) break;
      const BYTE address = m_bytes[at + 2];
      const WORD command = static_cast<WORD>(m_bytes[at + 6] | m_bytes[at + 7] << 8);
      if (command == 0x0803) {
        uint32_t mask = 0;
        for (size_t i = at + 8; i + 1 < at + 8 + length; i += 2) mask |= 1u << (m_bytes[i + 1] - 1);
        if (address == 254) {
          for (auto& [unit, leds] : m_leds) leds = mask;
        } else {
          m_leds[address] = mask;
        }
      }
      at = end;
    }
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<long>(at));
  }
  uint32_t Leds(BYTE address) const {
    const auto found = m_leds.find(address);
    return found == m_leds.end() ? 0 : found->second;
  }

 private:
  std::vector<BYTE> m_bytes;
  std::map<BYTE, uint32_t> m_leds;
};

constexpr char kPlane[] = "\\Kelvor\\Sample Plane\\sample-plane.YVQ";
constexpr char kMound[] = "\\Kelvor\\Sample Mound\\sample-mound.VQY";
constexpr char kRoad[] = "\\Kelvor\\Sample Road\\sample-road.SDR";
constexpr double kVerticalThreshold = 0.05;  // the lightbar's band, as training mode starts
constexpr BYTE kLeftVertical = 33;           // the address of the left vertical lightbar

class TrainingDriveTest : public CAppTestEnvironment<CDriveApp> {
 protected:
  // The program on the simulated dozer, its external lightbar on COM2, until it guides on the
  // sample plane with the machine standing on the plane's origin.
  void StartOnThePlane() {
    ASSERT_TRUE(m_lightbarPort.Ok());
    m_app->SetArguments({"-nosplash", "-simdozer"});
    ASSERT_TRUE(m_app->DoInitInstance());
    SetDeviceResponseMonitorServices(m_pBoxes);
    m_pFrame = m_app->GetMainFrame();
    ASSERT_NE(m_pFrame, nullptr);
    ASSERT_TRUE(
        app_testing::PumpUntilLogged(*m_trace, std::string("Design file loaded: ") + kPlane, std::chrono::seconds(20)));
    const auto first = NextGuidance([](const CVerticalGuidanceParameters& g) {
      return g.m_pDesignPlane && g.m_pDesignPlane->IsUsable() && g.m_pPosition;
    });
    ASSERT_NE(first, nullptr) << "no guidance on the plane";
    // Where the left tip stands against the point the machine jumped to (the plane's origin):
    // every later jump puts the left tip on its point by this offset.
    m_leftTipOffset = {first->m_pPosition->LeftPosition.x - 480000, first->m_pPosition->LeftPosition.y - 6100000, 0};
    // The design change's tracked notification has ended (else its watcher outlives the test);
    // the main window answers it from the UI loop, which the wait keeps running.
    mainframe_testing::PumpUIUntil([this] { return m_replies.Count() > 0; }, std::chrono::seconds(15));
    ASSERT_GT(m_replies.Count(), 0u);
    host::ResetInputState();
    SetFocus(m_pFrame->m_hWnd);
    // The information screen: nothing but the information lines.
    ASSERT_NE(m_app->GetDisplayManager(), nullptr);
    m_app->GetDisplayManager()->SelectScreen(5);
    mainframe_testing::PumpUI();
  }

  // Whether the program shows cut and fill on the machine standing where it is: without a blade
  // control manager it publishes no machine positions to guide by ("No GNC manager!"), and every
  // cut/fill line reads "N/A"; the check waits up to 10 s for a steady value.
  bool CutFillWorks() {
    if (m_trace->Contains("No GNC manager!")) return false;
    double value = 0, step = 0;
    return ParseValue(LinesAt(480000 + m_leftTipOffset.x, 6100000 + m_leftTipOffset.y)["eCutFillLeft"].m_strValue,
                      &value, &step);
  }

  // The left vertical lightbar for a cut/fill (design less tip): the pattern of its bands, or,
  // beyond eight bands where the pattern flashes, that pattern or dark in the off phase.
  void ExpectLightbar(double designLessTip) {
    const uint32_t expected = ExpectedLeds(designLessTip, kVerticalThreshold);
    const uint32_t shown = m_lightbar.Leds(kLeftVertical);
    if (std::fabs(designLessTip) >= 8 * kVerticalThreshold && shown == 0) return;
    EXPECT_EQ(shown, expected) << "lightbar for " << designLessTip;
  }

  CPlanViewMap* PlanView() const {
    return dynamic_cast<CPlanViewMap*>(m_app->GetRunScreenView(ERunScreenView::ePlanView));
  }

  // Shows a screen and pumps the UI until the test holds for one of its views (up to the limit);
  // the views draw only while shown. The information screen is shown again afterwards.
  bool OnScreenUntil(int screen, const std::function<bool()>& holds, int limitMs = 3000) {
    m_app->GetDisplayManager()->SelectScreen(screen);
    const bool held = holds() || mainframe_testing::PumpUIUntil(holds, std::chrono::milliseconds(limitMs));
    m_app->GetDisplayManager()->SelectScreen(5);
    mainframe_testing::PumpUI();
    return held;
  }

  // The plan view with the machine symbol shown on the blade standing with its left tip at the
  // point, and the map panned to it (its centre within the view's default half width).
  void ExpectPlanViewOn(double easting, double northing) {
    CPlanViewMap* map = PlanView();
    ASSERT_NE(map, nullptr);
    CPlanViewMap::SShownState shown;
    const bool held = OnScreenUntil(0, [&] {
      shown = map->GetShownState();
      return shown.m_bMachineShown && std::hypot(shown.m_dSymbolX - easting, shown.m_dSymbolY - northing) < 0.01 &&
             std::hypot(shown.m_dCentreX - easting, shown.m_dCentreY - northing) < map->GetDefaultHalfWidth();
    });
    EXPECT_TRUE(held) << "plan view: symbol " << (shown.m_bMachineShown ? "shown" : "hidden") << " at "
                      << shown.m_dSymbolX << " " << shown.m_dSymbolY << ", centre " << shown.m_dCentreX << " "
                      << shown.m_dCentreY << ", machine at " << easting << " " << northing;
  }

  // The cross-section screen's view in its picture mode, the blade's left tip drawn at its height
  // over the design line under it. (A dozer's operator options leave it no split screen.)
  void ExpectSectionBladeOver(double aboveDesign) {
    const auto* view = dynamic_cast<const CSectionView*>(m_app->GetRunScreenView(ERunScreenView::eCrossSectionView));
    ASSERT_NE(view, nullptr);
    CSectionView::SShownState shown;
    const bool held = OnScreenUntil(1, [&] {
      shown = view->GetShownState();
      return shown.m_bDrawn && shown.m_nStatusMode == 0 && std::fabs(shown.m_dLeftTipOverDesign - aboveDesign) < 0.02;
    });
    EXPECT_TRUE(held) << "cross-section: status mode " << shown.m_nStatusMode << ", left tip "
                      << shown.m_dLeftTipOverDesign << " over the design, not " << aboveDesign;
  }

  // The first of the next guidance records that is wanted. `within` only bounds the wait (a
  // minute of guidance): a busy machine takes longer to carry out a jump or a key.
  std::shared_ptr<const CVerticalGuidanceParameters> NextGuidance(
      const std::function<bool(const CVerticalGuidanceParameters&)>& wanted, size_t within = 600) {
    const size_t first = m_guidance.Count() + 1;
    for (size_t n = first; n < first + within; ++n) {
      const auto record = m_guidance.WaitFor(n);
      if (!record) return nullptr;
      if (wanted(*record)) return record;
    }
    return nullptr;
  }

  void Key(BYTE vk) {
    host::InjectKey(vk, true, false);
    host::InjectKey(vk, false, false);
    mainframe_testing::PumpUI();
  }

  void LoadDesign(const char* path) {
    std::string file = path;
    auto details = std::make_shared<CDesignFileDetails>();
    details->m_nKind = DesignKindFromFileName(file);
    details->m_strPath = file;
    details->m_nSlot = 0;
    (new CMessage<CDesignFileDetails>(std::shared_ptr<const CDesignFileDetails>(std::move(details))))->Publish();
    ASSERT_TRUE(
        app_testing::PumpUntilLogged(*m_trace, std::string("Design file loaded: ") + path, std::chrono::seconds(20)))
        << path;
  }

  // The machine, facing north and standing still, with its left tip on the point. The jump stops
  // the machine when the training worker takes it, after the keys pressed meanwhile: a test that
  // drives from the point waits for guidance there first.
  void JumpLeftTipTo(double easting, double northing, double elevation) {
    Key(VK_SPACE);
    (new CMessage<CTrainingModeJumpPosition>(std::make_shared<const CTrainingModeJumpPosition>(
         C3DCoord{easting - m_leftTipOffset.x, northing - m_leftTipOffset.y, elevation}, 0)))
        ->Publish();
  }

  std::shared_ptr<const CVerticalGuidanceParameters> GuidanceAt(double easting, double northing) {
    return NextGuidance([&](const CVerticalGuidanceParameters& g) {
      return g.m_pPosition &&
             std::hypot(g.m_pPosition->LeftPosition.x - easting, g.m_pPosition->LeftPosition.y - northing) < 0.01;
    });
  }

  // The information lines once guidance for a position near the left tip's point has been shown
  // and the lines have settled. After a jump the machine's heading starts afresh and the design
  // plane follows the blade a cycle behind, so for a second or two the values wander; they are
  // read once the left and right cut/fill have shown the same values for two seconds.
  std::map<std::string, STextLine> LinesAt(double easting, double northing) {
    EXPECT_NE(GuidanceAt(easting, northing), nullptr)
        << "no guidance at " << easting << " " << northing << ": " << app_testing::GuidanceSeen(m_guidance, *m_trace);
    std::map<std::string, STextLine> lines;
    std::string shown;
    auto since = std::chrono::steady_clock::now();
    mainframe_testing::PumpUIUntil(
        [&] {
          lines = ReadTextLines(m_pFrame);
          m_lightbar.Take(m_lightbarPort.ReceiveAvailable());
          double value = 0, step = 0;
          const std::string now = lines["eCutFillLeft"].m_strValue + "|" + lines["eCutFillRight"].m_strValue;
          if (!ParseValue(lines["eCutFillLeft"].m_strValue, &value, &step) || now != shown) {
            shown = now;
            since = std::chrono::steady_clock::now();
            return false;
          }
          return std::chrono::steady_clock::now() - since > std::chrono::seconds(2);
        },
        std::chrono::seconds(15));
    return lines;
  }

  // A cut/fill line against the blade tip's height over the design: its value within the
  // line's resolution, "Cut" for a tip above the design and "Fill" below it, and one arrow for
  // each of the two signs.
  void ExpectCutFill(const STextLine& line, double aboveDesign, const std::string& where) {
    double value = 0, step = 0;
    ASSERT_TRUE(ParseValue(line.m_strValue, &value, &step)) << where << ": " << line.m_strValue;
    // One step of the line's resolution, and no more (the rounding of a value halfway between two
    // steps goes either way).
    EXPECT_NEAR(std::fabs(value), std::fabs(aboveDesign), step * (1 + 1e-9)) << where;
    if (std::fabs(aboveDesign) < step) return;
    const bool cut = aboveDesign > 0;
    EXPECT_NE(line.m_strLabel.find(cut ? "Cut" : "Fill"), std::string::npos) << where << ": " << line.m_strLabel;
    EXPECT_FALSE(line.m_strArrow.empty()) << where;
    const auto [arrow, first] = m_arrows.emplace(cut, line.m_strArrow);
    EXPECT_EQ(arrow->second, line.m_strArrow) << where << ": the arrow of the same sign";
    if (first && m_arrows.size() == 2) {
      EXPECT_NE(m_arrows[true], m_arrows[false]) << "cut and fill share an arrow";
    }
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CPtyPair m_lightbarPort{2};
  CLightbarLine m_lightbar;
  std::map<bool, std::string> m_arrows;  // the arrow shown for cut (true) and for fill
  CMainFrame* m_pFrame = nullptr;
  C3DCoord m_leftTipOffset{0, 0, 0};
  CPublishedMessages<CVerticalGuidanceParameters> m_guidance;
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
};

TEST_F(TrainingDriveTest, DrivesAcrossThePlaneOverTheMoundAndAlongTheRoad) {
  ASSERT_NO_FATAL_FAILURE(StartOnThePlane());
  ASSERT_TRUE(CutFillWorks()) << "no steady cut/fill on the standing training machine";

  // Across the plane: the machine drives level from the origin, so its tips rise above the
  // plane where it falls away and sink below it where it rises.
  const std::unique_ptr<CPlaneDesign> plane = ReadYVQDesign(kPlane);
  ASSERT_NE(plane, nullptr);
  const std::vector<SCheckHeight> planeHeights = ReadCheckHeights("sample-plane.YVQ");
  for (const SCheckHeight& point : planeHeights) {
    SCOPED_TRACE("plane: " + point.m_strWhat);
    JumpLeftTipTo(point.m_dEasting, point.m_dNorthing, 100.0);
    const auto lines = LinesAt(point.m_dEasting, point.m_dNorthing);
    ExpectCutFill(lines.at("eCutFillLeft"), 100.0 - point.m_dElevation, "left");
    const double rightEasting = point.m_dEasting + 3.49;
    ExpectCutFill(lines.at("eCutFillRight"), 100.0 - plane->GetPlaneElevation(rightEasting, point.m_dNorthing),
                  "right");
    ExpectLightbar(point.m_dElevation - 100.0);
    ExpectPlanViewOn(point.m_dEasting, point.m_dNorthing);
    ExpectSectionBladeOver(100.0 - point.m_dElevation);
  }

  // Driven with the keys: W twice (0.28 m/s), and the tips move north over the plane.
  JumpLeftTipTo(480000, 6100000, 100.0);
  ASSERT_NE(GuidanceAt(480000, 6100000), nullptr);
  Key('W');
  Key('W');
  const auto moved = NextGuidance(
      [](const CVerticalGuidanceParameters& g) { return g.m_pPosition && g.m_pPosition->LeftPosition.y > 6100001; });
  ASSERT_NE(moved, nullptr) << "the machine did not drive north";
  EXPECT_NEAR(moved->m_pPosition->RightPosition.x - moved->m_pPosition->LeftPosition.x, 3.49, 0.01);
  Key(VK_SPACE);

  // Over the mound and along the road: the left tip 0.12 m above each check height (between two of
  // the lightbar's bands, so that the pattern does not hang on the last millimetre).
  for (const auto& [path, file] : {std::pair{kMound, "sample-mound.VQY"}, std::pair{kRoad, "sample-road.SDR"}}) {
    ASSERT_NO_FATAL_FAILURE(LoadDesign(path));
    const std::vector<SCheckHeight> heights = ReadCheckHeights(file);
    for (const SCheckHeight& point : heights) {
      SCOPED_TRACE(std::string(file) + ": " + point.m_strWhat);
      JumpLeftTipTo(point.m_dEasting, point.m_dNorthing, point.m_dElevation + 0.12);
      const auto lines = LinesAt(point.m_dEasting, point.m_dNorthing);
      ExpectCutFill(lines.at("eCutFillLeft"), 0.12, "left");
      ExpectLightbar(-0.12);
      ExpectPlanViewOn(point.m_dEasting, point.m_dNorthing);
      ExpectSectionBladeOver(0.12);
    }
  }
}

// The program stopped and started again on the same data root: the second start finds the plane
// it worked on as its last design and guides on it again within 10 s, with the machine standing on
// the plane from its first position, and the log goes on in the one file of the first start.
TEST_F(TrainingDriveTest, ASecondStartGuidesOnTheDesignOfTheFirstWithinTenSecondsInTheSameLog) {
  ASSERT_NO_FATAL_FAILURE(StartOnThePlane());
  ASSERT_TRUE(CutFillWorks()) << "no steady cut/fill on the first start";
  SetDeviceResponseMonitorServices(nullptr);
  m_app->ExitInstance();
  // A second start is a new process on the control box, which keeps no value of the first; the
  // start empties the values the first kept in this process, so no cut/fill shows before the
  // second start has loaded its design.
  m_trace->Clear();
  const size_t repliesBefore = m_replies.Count();

  m_app = std::make_unique<CDriveApp>();
  m_app->SetArguments({"-nosplash", "-simdozer"});
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(m_app->DoInitInstance());
  SetDeviceResponseMonitorServices(m_pBoxes);
  m_pFrame = m_app->GetMainFrame();
  ASSERT_NE(m_pFrame, nullptr);
  ASSERT_NE(m_app->GetDisplayManager(), nullptr);
  m_app->GetDisplayManager()->SelectScreen(5);
  std::string value;
  const bool shown = mainframe_testing::PumpUIUntil(
      [&] {
        value = ReadTextLines(m_pFrame)["eCutFillLeft"].m_strValue;
        double number = 0, step = 0;
        return ParseValue(value, &number, &step);
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(started + std::chrono::seconds(10) -
                                                            std::chrono::steady_clock::now()));
  EXPECT_TRUE(shown) << "no cut/fill within 10 s of the second start: \"" << value << "\"";
  EXPECT_TRUE(m_trace->Contains(std::string("Design file loaded: ") + kPlane));
  EXPECT_FALSE(m_trace->Contains("Training sample site: design placed"));
  EXPECT_FALSE(m_trace->Contains("CSelectDesignFileDialog (0): no owner"));
  EXPECT_FALSE(m_trace->Contains("Training mode jump to 0 0 "));
  EXPECT_FALSE(m_trace->Contains("no start point yet")) << "the machine waited for a place to stand";
  // The design change's tracked notification ends before the app does (else its watcher outlives
  // it), answered by every module within its time-out.
  mainframe_testing::PumpUIUntil([&] { return m_replies.Count() != repliesBefore; }, std::chrono::seconds(15));
  EXPECT_FALSE(m_trace->Contains("failed to reply to a tracked notification"));

  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(Host("Kelvor"))) {
    const std::string name = entry.path().filename().string();
    if (strncasecmp(name.c_str(), "LOG_", 4) == 0 && name.ends_with(".txt")) logs.push_back(name);
  }
  EXPECT_EQ(logs.size(), 1u) << "log files: " << ::testing::PrintToString(logs);
}

// Under machine control the blade control manager is the one publisher of positions and the one
// driver of the valves: the I/O manager holds the device assembly's handlers alone, one of each
// kind, the training receivers in the roles the manager steers by and any valve handler in a valve
// output role; no position calculator with a device set and a blade control of its own was built
// beside it (it added a second handler for each receiver, a second switch handler, and valve
// handlers that its own blade control drove).
TEST_F(TrainingDriveTest, TheBladeControlManagerAloneHasTheReceiversAndTheValves) {
  ASSERT_NO_FATAL_FAILURE(StartOnThePlane());
  EXPECT_TRUE(m_trace->Contains("New GNC manager 'class CGNCManager_Dozer_3D'"));
  EXPECT_FALSE(m_trace->Contains("Blade control: automatic controls availability"))
      << "a position calculator's blade control was built";
  CIOManager* io = m_app->GetIOManager();
  ASSERT_NE(io, nullptr);
  auto* gnc = dynamic_cast<CIOManagerGNC*>(io->GetIOManagerBase());
  if (gnc) {
    const CGNCDevices* devices = AsGNCDevices(gnc->GetDeviceManager());
    ASSERT_NE(devices, nullptr);
    const CGNCDeviceRoles& roles = devices->Roles();
    std::map<std::string, int> kinds;
    for (const auto& handler : gnc->GetDeviceHandlers()) {
      const CDeviceHandlerBase& object = *handler;
      ++kinds[typeid(object).name()];
      if (auto* master = dynamic_cast<const CMasterDessekGPSCANSensorHandler*>(&object)) {
        EXPECT_EQ(master, roles.pMasterGNSS);
      }
      if (auto* slave = dynamic_cast<const CSlaveDessekGPSCANSensorHandler*>(&object)) {
        EXPECT_EQ(slave, roles.pSlaveGNSS);
      }
      if (auto* valve = dynamic_cast<const CValveModuleDeviceHandler*>(&object)) {
        EXPECT_TRUE(valve == roles.pMainValveOutput || valve == roles.pAuxValveOutput) << "a valve handler no role has";
      }
    }
    for (const auto& [kind, count] : kinds) EXPECT_EQ(count, 1) << kind;
    EXPECT_NE(roles.pMasterGNSS, nullptr);
    EXPECT_NE(roles.pSlaveGNSS, nullptr);
  }
  io->ReleaseIOManagerBase();
  ASSERT_NE(gnc, nullptr) << "the simulated dozer runs without machine control";
}

// A key the operator presses reaches the controls state as its last activity, from which the
// activity interlock allows automatic control for a minute; without it the minute ran from the
// controls' creation and automatics were withdrawn a minute after start whatever the operator did.
TEST_F(TrainingDriveTest, AKeyPressIsTheControlsLastActivity) {
  ASSERT_NO_FATAL_FAILURE(StartOnThePlane());
  CIOManager* io = m_app->GetIOManager();
  ASSERT_NE(io, nullptr);
  auto* controls = dynamic_cast<CControlsStateManager*>(io->GetIOManagerBase()->GetControlsStateManager());
  io->ReleaseIOManagerBase();
  ASSERT_NE(controls, nullptr);
  const DWORD before = GetCurrentTickCount();
  mainframe_testing::PumpUIUntil([&] { return GetCurrentTickCount() != before; }, std::chrono::seconds(2));
  const DWORD pressed = GetCurrentTickCount();
  MSG key{};
  key.message = WM_KEYUP;
  key.wParam = VK_SHIFT;
  m_app->PreTranslateMessage(&key);
  // Read on the I/O manager thread, where the controls state lives, one question at a time.
  struct SAnswer {
    std::atomic<bool> m_bAsked{false};
    std::atomic<bool> m_bAnswered{false};
    std::atomic<DWORD> m_dwLastActivity{0};
  };
  auto answer = std::make_shared<SAnswer>();
  ASSERT_TRUE(mainframe_testing::PumpUIUntil(
      [&] {
        if (answer->m_bAnswered.exchange(false)) {
          if (static_cast<LONG>(answer->m_dwLastActivity.load() - pressed) >= 0) return true;
          answer->m_bAsked = false;
        }
        if (!answer->m_bAsked.exchange(true)) {
          controls->Post([answer](CControlsStateInterface& c) {
            answer->m_dwLastActivity = static_cast<CControlsStateManager&>(c).GetLastActivityTime();
            answer->m_bAnswered = true;
          });
        }
        return false;
      },
      std::chrono::seconds(5)))
      << "last activity " << answer->m_dwLastActivity.load() << ", key at " << pressed;
}

// The operator enters a name: the training worker pauses, its receivers fall silent, and within
// 2 s the run screen shows no values and the lightbar no guidance (dark, or its flashing no-value
// pattern); the next design change resumes the worker and brings the machine's guidance back.
TEST_F(TrainingDriveTest, APausedTrainingWorkerShowsNoValuesWithinTwoSecondsAndResumes) {
  ASSERT_NO_FATAL_FAILURE(StartOnThePlane());
  ASSERT_TRUE(CutFillWorks()) << "no steady cut/fill on the standing training machine";
  training::CCANGeneratorWorker* worker = m_app->GetTrainingCANGenerator();
  ASSERT_NE(worker, nullptr);
  worker->OnNameMessage(true, "Operator");
  const auto paused = std::chrono::steady_clock::now();
  std::map<std::string, STextLine> lines;
  uint32_t leds = 0;
  const bool settled = mainframe_testing::PumpUIUntil(
      [&] {
        lines = ReadTextLines(m_pFrame);
        m_lightbar.Take(m_lightbarPort.ReceiveAvailable());
        leds = m_lightbar.Leds(kLeftVertical);
        double value = 0, step = 0;
        return !ParseValue(lines["eCutFillLeft"].m_strValue, &value, &step) && (leds == 0 || leds == 0xE00007);
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(paused + std::chrono::milliseconds(2000) -
                                                            std::chrono::steady_clock::now()));
  EXPECT_TRUE(settled) << "after 2 s: cut/fill \"" << lines["eCutFillLeft"].m_strValue << "\", lightbar " << std::hex
                       << leds;
  EXPECT_TRUE(worker->IsPaused());
  // The map hides the symbol once the last position is older than its stale limit (2 s), at the
  // next display cycle.
  CPlanViewMap* map = PlanView();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(OnScreenUntil(
      0, [&] { return !map->GetShownState().m_bMachineShown; }, 2500));
  EXPECT_LE(std::chrono::steady_clock::now() - paused,
            std::chrono::milliseconds(CPlanViewMap::kStalePositionMs + 2 * CPlanViewMap::kCycleMs))
      << "the symbol stays on the map after the positions stopped";
  const size_t before = m_guidance.Count();
  // Half a second of real time in which nothing may come: the silence over a span is what is
  // checked, so this wait is the test itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(m_guidance.Count(), before) << "guidance goes on while the receivers are silent";

  // Resumed: positions again, and with them the machine's guidance.
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<CChange>(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(6), 0})))->Publish();
  ASSERT_NE(NextGuidance([](const CVerticalGuidanceParameters& g) { return g.m_pPosition != nullptr; }), nullptr)
      << "no guidance after the worker resumed";
  EXPECT_FALSE(worker->IsPaused());
  ASSERT_TRUE(CutFillWorks()) << "no cut/fill after the worker resumed";
  lines = LinesAt(480000 + m_leftTipOffset.x, 6100000 + m_leftTipOffset.y);
  double value = 0, step = 0;
  EXPECT_TRUE(ParseValue(lines["eCutFillLeft"].m_strValue, &value, &step)) << lines["eCutFillLeft"].m_strValue;
  EXPECT_TRUE(OnScreenUntil(0, [&] { return map->GetShownState().m_bMachineShown; })) << "no symbol after resuming";
}

}  // namespace

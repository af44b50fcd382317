#include "Kelvor/views/CrossSectionDesignArtist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "Kelvor/views/CrossSectionVehicleArtist.h"
#include "Kelvor/views/testing/SettingsCanvasTest.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/LWKReaderThread.h"
#include "NavigationEngineLib/linework/LineworkPagingScheme.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "NavigationEngineLib/testing/NamedAlignments.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/testing/ScreenReference.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/DimensionsSection.h"

namespace {

constexpr int32_t kUnits = 10000;  // integer units per metre

// A flat design part from -5 m to +5 m at height 0 with a vertex 0.2 m up at the centre, which
// belongs to element 7.
std::shared_ptr<CSectionDesignEntities> FlatSection(double heading = 0, double designAzimuth = 0) {
  auto section = std::make_shared<CSectionDesignEntities>(1000);
  section->m_dHeading = heading;
  section->m_dDesignAzimuth = designAzimuth;
  CSectionPolyline part;
  part.AddDesignPoint(-5, 0);
  part.AddDesignPoint(0, 0.2);
  part.m_vecPoints.back().m_nIdentifier = 7;
  part.AddDesignPoint(5, 0);
  section->m_Polylines.push_back(part);
  return section;
}

class CrossSectionDesignArtistTest : public CSettingsCanvasTest {
 protected:
  CrossSectionDesignArtistTest() {
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
  }
  void SetVOE(double voe) {
    m_registry.GetCrossSectionRegKey()->SetDouble(regid::CrossSection::VOEFactor, voe, eLogAlways);
  }
  // A 3D method with the offset applied to the given surface.
  void SetOffsets(double offset, int appliedTo, double lift) {
    m_machine.m_b3DSystem = true;
    const CVerticalGuidanceSettings settings;
    settings.SetVerticalGuidanceMethod(0, nullptr);
    settings.Set3DVerticalOffset(offset, nullptr);
    settings.SetVerticalOffsetAppliedTo(appliedTo, nullptr);
    settings.SetVerticalLift(appliedTo == 4 ? lift : 0, nullptr);
    settings.SetPerpendicularLift(appliedTo == 2 ? lift : 0, nullptr);
    settings.SetLayeredLiftValue(appliedTo == 1 ? lift : 0, nullptr);
  }
  // Selects the element, under a 3D method or with none.
  void SelectUnder(bool threeD, int32_t id, int kind) {
    if (threeD) {
      SetOffsets(0, 3, 0);
    } else {
      m_machine.m_b3DSystem = false;
      CVerticalGuidanceSettings().SetVerticalGuidanceMethod(10, nullptr);
    }
    SetSelectedElementID(id, kind);
  }
  CRegisteredVerticalGuidanceFakes m_fakes;
  CFakeVerticalGuidanceMachine& m_machine = m_fakes.Machine();
  static int32_t CentreY(const CGraphicalEntity* line) { return line->GetPoints().at(1).y; }
};

TEST_F(CrossSectionDesignArtistTest, OnlyTheCrossSectionExaggeratesAndOnlyVertically) {
  SetVOE(5);
  for (bool crossSection : {true, false}) {
    SCOPED_TRACE(crossSection);
    CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, crossSection);
    artist.SetSection(FlatSection());
    ASSERT_EQ(artist.GetDesignLines().size(), 1u);
    const auto& points = artist.GetDesignLines()[0]->GetPoints();
    EXPECT_EQ(points[1].y, crossSection ? 1 * kUnits : 2000);
    EXPECT_EQ(points[0].x, -5 * kUnits);
    EXPECT_EQ(points[2].x, 5 * kUnits);
    EXPECT_EQ(artist.GetVertexPoints().size(), 0u);  // design-coloured vertices are not marked
  }
}

TEST_F(CrossSectionDesignArtistTest, TargetAndWorkingSurfacesFollowTheSurfaceTheOffsetIsAppliedTo) {
  SetVOE(2);
  struct Case {
    int appliedTo;
    double lift;
    double target;  // metres above the design, before exaggeration
    double working;
  } cases[] = {
      {4, 0.05, 0.15, 0.05},  // vertical lift
      {2, 0.03, 0.13, 0.03},  // perpendicular lift
      {1, 0.05, 0.15, 0.05},  // the layered lift counts as the vertical lift does
      {3, 0.05, 0.10, 0.0},   // the design itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appliedTo);
    SetOffsets(0.1, c.appliedTo, c.lift);
    CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
    artist.SetSection(FlatSection());
    ASSERT_EQ(artist.GetTargetLines().size(), 1u);
    ASSERT_EQ(artist.GetWorkingLines().size(), 1u);
    const int32_t design = CentreY(artist.GetDesignLines()[0]);
    EXPECT_NEAR(CentreY(artist.GetTargetLines()[0]) - design, c.target * 2 * kUnits, 1);
    EXPECT_NEAR(CentreY(artist.GetWorkingLines()[0]) - design, c.working * 2 * kUnits, 1);
  }
}

TEST_F(CrossSectionDesignArtistTest, WithoutA3DMethodThereIsNoOffset) {
  SetOffsets(0.1, 4, 0.05);
  m_machine.m_b3DSystem = false;
  CVerticalGuidanceSettings().SetVerticalGuidanceMethod(10, nullptr);
  CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
  EXPECT_EQ(artist.GetVerticalOffsets(), std::make_pair(0.0, 0.0));
}

TEST_F(CrossSectionDesignArtistTest, TheMarginWidensTheExtentsOncePerSection) {
  CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
  artist.SetDesignModel(3);
  CIntegerRect bounds;
  for (int i = 0; i < 3; ++i) {
    artist.SetSection(FlatSection());  // a new section each time
    artist.GetIntegerBounds(bounds);
    ASSERT_FALSE(bounds.empty);
    // The design and the marks span 10 m; doubled about the centre.
    EXPECT_EQ(bounds.GetWidth(), 20 * kUnits);
  }
  artist.Clear();
  artist.GetIntegerBounds(bounds);
  EXPECT_TRUE(bounds.empty);
}

TEST_F(CrossSectionDesignArtistTest, TheSelectedElementsPointerMovesByTheOffsetUnlessSquareToTheDesign) {
  SetSelectedElementID(7, 0);
  SetOffset(1.0);
  struct Case {
    double heading;  // machine heading against a design along azimuth 0
    int32_t shift;   // pointer x, integer units
  } cases[] = {
      {0, 1 * kUnits},
      {3.14159265358979 / 3, 2 * kUnits},  // cos 60 degrees = 0.5
      {3.14159265358979 / 2, 0},           // at right angles: not moved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
    artist.SetSection(FlatSection(c.heading, 0));
    // The selection tick (colour 0, width 3) and the pointer (colour 9) above the vertex.
    const auto markers = artist.GetMarkers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->GetColour(), 0);
    EXPECT_EQ(markers[0]->GetLineWidth(), 3);
    EXPECT_EQ(markers[1]->GetColour(), 9);
    EXPECT_NEAR(markers[1]->GetPoints()[0].x, c.shift, 1);
    EXPECT_GT(markers[1]->GetPoints()[0].y, markers[0]->GetPoints()[0].y);
  }
}

// A guidable line of the kind along the x axis at the northing (metres), from 0 to 40 m.
std::shared_ptr<CGuidableLine> EastLine(int32_t kind, double northing) {
  CGuidableGraphicalEntityList list(0, false);
  CGraphicalEntity* polyline = CreateLineworkEntity(eLineworkPolyline, 0, false);
  for (const double x : {0.0, 40.0})
    polyline->AddPoint({static_cast<int32_t>(x * kUnits), static_cast<int32_t>(northing * kUnits)});
  list.PushBack(polyline);
  CGraphicalEntity::Release(polyline);
  return std::make_shared<CGuidableLine>(list, CIntegerSpace(), 0, false, kind, 0);
}

TEST_F(CrossSectionDesignArtistTest, CrossingsOfTheGuidedLinesWithTheSectionLineAreMarked) {
  // The section runs north through (10, 5): the alignment at northing 0 crosses it 5 m behind the
  // centre, the offset line at northing 2 m 3 m behind.
  auto directed = [] {
    auto section = FlatSection();
    section->m_Centre = {10, 5, 0};
    section->m_dDirection = 0;
    return section;
  };
  auto pointersAndTicks = [](const CCrossSectionDesignArtist& artist) {
    std::vector<std::pair<int, int32_t>> found;  // colour and x of the marks away from the centre vertex
    for (const CGraphicalEntity* mark : artist.GetMarkers())
      if (mark->GetPoints()[0].x != 0) found.emplace_back(mark->GetColour(), mark->GetPoints()[0].x);
    return found;
  };
  CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
  artist.SetGuidableLine(EastLine(0, 0));
  artist.SetSection(FlatSection());
  EXPECT_TRUE(pointersAndTicks(artist).empty()) << "a section without its direction marks nothing";

  artist.SetSection(directed());
  EXPECT_EQ(pointersAndTicks(artist), (std::vector<std::pair<int, int32_t>>{{9, -5 * kUnits}}));

  // With an offset line, it carries the pointer and the alignment the selection tick.
  artist.SetGuidableLine(EastLine(3, 2));
  artist.SetSection(directed());
  EXPECT_EQ(pointersAndTicks(artist), (std::vector<std::pair<int, int32_t>>{{9, -3 * kUnits}, {0, -5 * kUnits}}));
}

// A named alignment of east-running polylines from 0 to 40 m at the northings (metres), the
// entity identifiers counting up from `firstEntity`.
std::shared_ptr<CNamedAlignmentEntities> EastAlignment(uint16_t id, const std::vector<double>& northings,
                                                       int32_t firstEntity) {
  std::vector<std::vector<CIntegerPoint>> lines;
  for (const double northing : northings) {
    const auto y = static_cast<int32_t>(northing * kUnits);
    lines.push_back({{0, y}, {40 * kUnits, y}});
  }
  return MakeNamedAlignment(id, lines, CIntegerSpace(), firstEntity);
}

// The flat section with its centre at (10, 5) and its line running north from (10, -95) to
// (10, 105): a feature at northing n crosses it n - 5 m from the centre.
std::shared_ptr<CSectionDesignEntities> DirectedSection() {
  auto section = FlatSection();
  section->m_Centre = {10, 5, 0};
  section->m_dDirection = 0;
  return section;
}

// Colour, x and length (in marker units) of the marks away from the centre vertex, sorted.
using Marks = std::vector<std::tuple<int, int32_t, int32_t>>;
Marks OtherMarks(const CCrossSectionDesignArtist& artist) {
  Marks found;
  for (const CGraphicalEntity* mark : artist.GetMarkers()) {
    const auto& points = mark->GetPoints();
    if (points[0].x != 0)
      found.emplace_back(mark->GetColour(), points[0].x, (points[1].y - points[0].y) / artist.GetMarkerUnit());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A mark of colour 9 at x metres, its length in marker units.
std::tuple<int, int32_t, int32_t> OtherMark(int32_t metres, int32_t length) { return {9, metres * kUnits, length}; }

// The marks expected with an element selected, under a 3D method or without one.
struct CMarkCase {
  const char* name;
  bool threeD;
  int32_t selectedId;
  int selectedKind;
  Marks expected;
};

TEST_F(CrossSectionDesignArtistTest, LineworkCrossingTheSectionLineIsMarkedUnder3DGuidance) {
  // The section runs north from (10, -95) to (10, 105): alignment 4 crosses it at northings 0 and
  // 3 m (5 m and 2 m behind the centre), alignment 6 at 150 m, beyond its end; alignment 8 is
  // hidden.
  CNamedAlignmentCollection linework;
  linework.Add(EastAlignment(4, {0, 3}, 20));
  linework.Add(EastAlignment(6, {150}, 30));
  auto hidden = EastAlignment(8, {1}, 40);
  hidden->SetHidden(true);
  linework.Add(hidden);
  const CMarkCase cases[] = {
      {"no 3D method", false, 20, 0, {}},
      {"entity 20 selected", true, 20, 0, {OtherMark(-5, 2), OtherMark(-2, 1)}},
      {"alignment 4 selected", true, 4, 2, {OtherMark(-5, 2), OtherMark(-2, 2)}},
      {"entity 4 is not alignment 4", true, 4, 0, {OtherMark(-5, 1), OtherMark(-2, 1)}},
  };
  for (const CMarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    SelectUnder(c.threeD, c.selectedId, c.selectedKind);
    CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
    artist.SetLinework(&linework);
    artist.SetSection(DirectedSection());
    EXPECT_EQ(OtherMarks(artist), c.expected);
  }
  // A section without its direction has no section line to cross.
  CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
  artist.SetLinework(&linework);
  artist.SetSection(FlatSection());
  EXPECT_TRUE(OtherMarks(artist).empty());
}

// The linework reader fed by hand: the loaded tiles, 3D linework and site-wide sets it shares
// are what the artist marks.
class CrossSectionLoadedLineworkTest : public CrossSectionDesignArtistTest {
 protected:
  CrossSectionLoadedLineworkTest() {
    RecordSchemes(kFirstScheme);
    SetOffsets(0, 3, 0);
  }
  ~CrossSectionLoadedLineworkTest() override { RecordSchemes(0); }

  static constexpr uint32_t kFirstScheme = 11;
  static void RecordSchemes(uint32_t scheme) {
    for (DWORD channel = 1; channel < 3; ++channel) GetPagingSchemeMessageTracker()->RecordScheme(channel, scheme);
  }

  // Reads a stream of east-running lines from 0 to 40 m, one per (northing, identifier; 0 for
  // none), as the page of that kind and tile in that channel and scheme.
  void Load(uint32_t channel, uint8_t kind, int16_t tileX, uint32_t scheme,
            const std::vector<std::pair<double, uint16_t>>& lines) {
    lwk::CStream stream(5);
    for (const auto& [northing, id] : lines) {
      lwk::CVertex a, b;
      a.m_point = {0, static_cast<int32_t>(northing * kUnits)};
      b.m_point = {40 * kUnits, a.m_point.y};
      stream.Line(a, b, id != 0 ? lwk::kIdentifier : 0, id);
    }
    CPageKey key;
    key.kind = kind;
    key.x = tileX;
    m_reader.ProcessMessage(std::shared_ptr<const CPagedEntry>(std::make_shared<CLineworkPagedEntry>(
        "tile", scheme, ePagedEntryLoad, key, channel, std::make_unique<CByteStream>(stream.End().Get()))));
    ASSERT_TRUE(m_reader.ProcessNextEntry());
  }
  // The marks of a new section, with the artist asking the reader.
  Marks MarksOfANewSection() {
    CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
    artist.SetLoadedLinework([this] { return m_reader.GetLoadedLinework(); });
    artist.SetSection(DirectedSection());
    return OtherMarks(artist);
  }

  CLWKReaderThread m_reader{nullptr, false};
};

TEST_F(CrossSectionLoadedLineworkTest, TilesAnd3DLineworkCrossingTheSectionLineAreMarkedUnder3DGuidance) {
  // A tile with entity 20 at northing 0 and a line without identifier at 3 m; the 3D linework
  // with entity 21 at -10 m; a site-wide tile with entity 22 at 50 m; a tile whose line at 150 m
  // lies beyond the section line's end.
  Load(1, ePageLineworkTile, 0, kFirstScheme, {{0, 20}, {3, 0}});
  Load(1, ePage3DLinework, 0, kFirstScheme, {{-10, 21}});
  Load(2, ePageLineworkTile, 0, kFirstScheme, {{50, 22}});
  Load(1, ePageLineworkTile, 1, kFirstScheme, {{150, 23}});
  const CMarkCase cases[] = {
      {"no 3D method", false, 20, 0, {}},
      {"entity 20 selected", true, 20, 0, {OtherMark(-15, 1), OtherMark(-5, 2), OtherMark(-2, 1), OtherMark(45, 1)}},
      {"entity 21 selected", true, 21, 0, {OtherMark(-15, 2), OtherMark(-5, 1), OtherMark(-2, 1), OtherMark(45, 1)}},
      // A named alignment 22 is not entity 22; the line without identifier is never the selected one.
      {"alignment 22 selected", true, 22, 2, {OtherMark(-15, 1), OtherMark(-5, 1), OtherMark(-2, 1), OtherMark(45, 1)}},
  };
  for (const CMarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    SelectUnder(c.threeD, c.selectedId, c.selectedKind);
    EXPECT_EQ(MarksOfANewSection(), c.expected);
  }
}

TEST_F(CrossSectionLoadedLineworkTest, AReloadedDesignReplacesTheLoadedLineworkWithoutStaleMarks) {
  SetSelectedElementID(20, 0);
  Load(1, ePageLineworkTile, 0, kFirstScheme, {{0, 20}});
  std::weak_ptr<CPagedLineworkEntities> first = m_reader.PopOutput();  // as the plan view takes it
  EXPECT_EQ(MarksOfANewSection(), Marks{OtherMark(-5, 2)});

  // The design is loaded again in its new place: from the scheme change on, the old tile gives no
  // mark, even before the reader has seen the notification.
  GetPagingSchemeMessageTracker()->RecordScheme(1, kFirstScheme + 1);
  EXPECT_EQ(MarksOfANewSection(), Marks{});
  m_reader.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(0, 1));
  EXPECT_TRUE(first.expired()) << "the reader's copy let the old tile go";
  Load(1, ePageLineworkTile, 0, kFirstScheme + 1, {{8, 20}});
  EXPECT_EQ(MarksOfANewSection(), Marks{OtherMark(3, 2)});
  // An unload notice of the key takes its marks away.
  CPageKey key;
  key.kind = ePageLineworkTile;
  m_reader.ProcessMessage(std::shared_ptr<const CPagedEntry>(
      std::make_shared<CLineworkPagedEntry>("tile", kFirstScheme + 1, ePagedEntryUnload, key, 1, nullptr)));
  ASSERT_TRUE(m_reader.ProcessNextEntry());
  EXPECT_EQ(MarksOfANewSection(), Marks{});
}

TEST_F(CrossSectionDesignArtistTest, SideSlopesReachTheViewEdgeAndStayInsideTheIntegerSpace) {
  CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
  m_view.SetUnitsPerPixel(1000);  // 480 pixels: 0 to 48 m
  artist.SetView(m_view);
  auto section = std::make_shared<CSectionDesignEntities>(1000);
  CSectionPolyline part;
  part.AddRay(10, 0, 0.5);           // rising towards +x up to the view's edge
  part.AddRay(10, 0, 1.5707963267);  // nearly vertical: clamped
  section->m_Polylines.push_back(part);
  artist.SetSection(section);
  const auto lines = artist.GetDesignLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->GetPoints()[1].x, 48 * kUnits);
  EXPECT_NEAR(lines[0]->GetPoints()[1].y, std::tan(0.5) * 38 * 2 * kUnits, 2);  // VOE 2 by default
  EXPECT_EQ(lines[1]->GetPoints()[1].y, 199999 * kUnits);
}

// A slope's reach is a place along the section; a mirrored view draws it mirrored, so a slope that starts
// 5 m right of the centre and reaches 20 m right ends 20 m left of it on the screen.
TEST_F(CrossSectionDesignArtistTest, AMirroredSideSlopeEndsAtItsMirroredReach) {
  CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
  artist.SetSideSign(-1);
  auto section = std::make_shared<CSectionDesignEntities>(1000);
  CSectionPolyline part;
  part.AddRay(5, 0, 0, 20);                   // level, to the right, up to 20 m
  part.AddRay(-5, 0, 3.14159265358979, -20);  // level, to the left, up to 20 m
  section->m_Polylines.push_back(part);
  artist.SetSection(section);
  const auto lines = artist.GetDesignLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->GetPoints()[0].x, -5 * kUnits);
  EXPECT_EQ(lines[0]->GetPoints()[1].x, -20 * kUnits);
  EXPECT_EQ(lines[1]->GetPoints()[0].x, 5 * kUnits);
  EXPECT_EQ(lines[1]->GetPoints()[1].x, 20 * kUnits);
}

TEST_F(CrossSectionDesignArtistTest, MirroringNegatesTheHorizontalAxisInCrossSectionsOnly) {
  for (bool crossSection : {true, false}) {
    CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, crossSection);
    artist.SetSideSign(-1);
    artist.SetSection(FlatSection());
    EXPECT_EQ(artist.GetDesignLines()[0]->GetPoints()[0].x, (crossSection ? 5 : -5) * kUnits);
  }
}

// A crowned road 12 m wide with side slopes falling away, element 7 at the crown, the target
// 0.1 m above it, and a blade 3.133 m wide resting on the left half: 2 cm a pixel with VOE 2.
TEST_F(CrossSectionDesignArtistTest, ScreenshotOfADesignWithItsTargetSideSlopesAndBlade) {
  SetVOE(2);
  SetOffsets(0.1, 3, 0);
  SetSelectedElementID(7, 0);
  m_view.SetUnitsPerPixel(500);
  m_view.SetOrigin({-120000, 40000});
  CDC& dc = m_pCanvas->GetCompositeDC();
  PatBlt(dc.GetSafeHdc(), 0, 0, kWidth, kHeight, WHITENESS);

  auto section = std::make_shared<CCrossSectionDesignEntities>(0.0);
  section->m_dHeading = section->m_dDesignAzimuth = 0;
  CSectionPolyline road;
  road.AddDesignPoint(-6, -0.12);
  road.AddDesignPoint(0, 0);
  road.m_vecPoints.back().m_nIdentifier = 7;
  road.m_vecPoints.back().m_nColour = 4;
  road.AddDesignPoint(6, -0.12);
  road.AddRay(-6, -0.12, 3.14159265358979 + 0.3);     // falling to the left
  road.AddRay(6, -0.12, 2 * 3.14159265358979 - 0.3);  // falling to the right
  section->m_Polylines.push_back(road);
  section->m_dLeftTip[0] = -3.2;
  section->m_dLeftTip[1] = -0.064 + 0.1;
  section->m_dRightTip[0] = -0.067;
  section->m_dRightTip[1] = -0.0013 + 0.1;

  CCrossSectionDesignArtist design(m_pCanvas.get(), nullptr, true);
  design.SetView(m_view);
  design.SetSection(section);
  design.Draw(dc);

  CVehicleArtistConfig config;
  config.m_dBladeWidth = 3.133;
  CCrossSectionVehicleConfig bladeConfig;
  bladeConfig.m_dBladeHeight = 1.2;
  bladeConfig.m_dVOE = 2;
  bladeConfig.m_bMarkFocus = true;
  CCrossSectionVehicleWithBladeArtist blade(m_pCanvas.get(), nullptr, config, bladeConfig);
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(4, 5);
  blade.SetPositionStatus(status);
  EXPECT_TRUE(blade.UpdateFromSection(section));
  blade.SetView(m_view);
  blade.Draw(dc);

  BitBlt(m_window.GetSafeHdc(), 0, 0, kWidth, kHeight, dc.GetSafeHdc(), 0, 0, SRCCOPY);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/views/section-cross-design-blade.png");
}

// An element that is not the guided one gets a red mark at its vertex, one marker unit (an eighth
// of the blade) from below it to the vertex, twice as long for element 0; a blade width of 0 is
// taken as 3.133 m with a warning.
TEST_F(CrossSectionDesignArtistTest, OtherElementsAreMarkedAnEighthOfTheBladeLong) {
  SetVOE(1);
  SetSelectedElementID(99, 0);
  CTraceCapture capture;
  GetDimensionsRegKey()->SetDouble(regid::Dimensions::BladeWidth, 0.0, eLogAlways);
  for (const int32_t element : {7, 0}) {
    SCOPED_TRACE(element);
    CCrossSectionDesignArtist artist(m_pCanvas.get(), GetDefaultTraceCategory(), true);
    const int32_t u = artist.GetMarkerUnit();
    EXPECT_EQ(u, 3916);  // (int)(3.133 / 0.0001 * 0.125)
    auto section = FlatSection();
    section->m_Polylines[0].m_vecPoints[1].m_nIdentifier = element;
    artist.SetSection(section);
    const auto markers = artist.GetMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->GetColour(), 9);
    const auto& points = markers[0]->GetPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], CIntegerPoint(0, 2000 - u));
    EXPECT_EQ(points[1], CIntegerPoint(0, 2000 - u + (element == 0 ? 2 * u : u)));
  }
  EXPECT_EQ(capture.Count("Cross Section Design Artist: Invalid registry blade width; using default of 3.133"), 2u);
  GetDimensionsRegKey()->SetDouble(regid::Dimensions::BladeWidth, 2.0, eLogAlways);
  CCrossSectionDesignArtist artist(m_pCanvas.get(), nullptr, true);
  EXPECT_EQ(artist.GetMarkerUnit(), 2500);
}

}  // namespace

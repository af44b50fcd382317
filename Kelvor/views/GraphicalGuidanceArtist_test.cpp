#include "Kelvor/views/GraphicalGuidanceArtist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/views/testing/ArtistPixels.h"
#include "Kelvor/views/testing/SettingsCanvasTest.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "settings/AppSettings.h"

namespace {

using Artist = CGraphicalGuidanceArtist;

// What went out on the bus, one short text per message in order: "role 0 (2)" for a line of role
// 0 from source kind 2, "role 3 empty" for a withdrawal, "change 7" for a configuration change.
class CGuidanceReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> line) override {
    std::string text = "role " + std::to_string(line->GetLineKind());
    text += line->IsPlaceholder() ? " empty" : " (" + std::to_string(line->GetUserValue()) + ")";
    m_vecSeen.push_back(text);
    if (!line->IsPlaceholder()) m_vecLines.push_back(line);
  }
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override {
    m_vecSeen.push_back("change " + std::to_string(static_cast<int>(change->GetEvent())));
  }
  std::vector<std::string> Take() {
    while (ProcessNextMessage()) {
    }
    std::vector<std::string> seen;
    seen.swap(m_vecSeen);
    return seen;
  }
  std::vector<std::string> m_vecSeen;
  std::vector<std::shared_ptr<const CGuidableLine>> m_vecLines;
};

using Seen = std::vector<std::string>;

// A store of the given kind with one line east along y = `north` metres, 10 m to 30 m.
class GraphicalGuidanceArtistTest : public CSettingsCanvasTest {
 protected:
  GraphicalGuidanceArtistTest() {
    SubscribeToMessage<CGuidableLine>(&m_receiver);
    SubscribeToMessage<CConfigurationChangeMessage>(&m_receiver);
    m_artist.SetIntegerSpace(m_space);
    m_artist.SetView(m_view);
    SetOffset(0);
    SetElement(Artist::kNoElement);
  }
  ~GraphicalGuidanceArtistTest() override {
    UnsubscribeFromMessage<CGuidableLine>(&m_receiver);
    UnsubscribeFromMessage<CConfigurationChangeMessage>(&m_receiver);
  }
  std::unique_ptr<CGuidableGraphicalEntityList> Line(int kind, double north) {
    auto store = std::make_shared<CGraphicalEntityStore>(kind, true);
    auto* entity = new CPolylineEntity();
    entity->AddPoint(m_space.WorldToInteger(10, north));
    entity->AddPoint(m_space.WorldToInteger(30, north));
    entity->UpdateExtent();
    store->AddEntity(entity);
    m_vecStores.push_back(store);
    return std::unique_ptr<CGuidableGraphicalEntityList>(store->BuildGuidableListOfEverything(true));
  }
  void SetElement(int32_t id) {
    m_registry.GetOnlineGuidanceRegKey()->SetLong(regid::OnlineGuidance::ElementID, id, eLogAlways);
  }
  int32_t Element() { return m_registry.GetOnlineGuidanceRegKey()->GetLong(regid::OnlineGuidance::ElementID); }
  double Offset() { return m_registry.GetOnlineGuidanceRegKey()->GetDouble(regid::OnlineGuidance::HOffset); }
  static int Style(const Artist::CHeldLine& line) {
    return line ? line.m_pList->GetMembers().front()->GetUsageMark() : -1;
  }

  const CIntegerSpace m_space{0, 0};  // world (0, 0) at the top-left pixel of the fixture's view
  Artist m_artist{m_pCanvas.get(), GetDefaultTraceCategory()};
  CGuidanceReceiver m_receiver;
  std::vector<std::shared_ptr<CGraphicalEntityStore>> m_vecStores;
};

TEST_F(GraphicalGuidanceArtistTest, AnAlignmentIsPublishedWithItsOffsetLineOrAnEmptyOne) {
  // Offset 0: no offset line, the alignment red.
  m_artist.SetHorizontalAlignment(Line(2, -5), m_space);
  EXPECT_EQ(m_receiver.Take(), (Seen{"role 3 empty", "role 0 (2)"}));
  EXPECT_FALSE(m_artist.GetOffsetLine());
  EXPECT_EQ(Style(m_artist.GetAlignment()), Artist::kRed);
  CIntegerRect bounds;
  EXPECT_TRUE(m_artist.GetIntegerBounds(bounds).empty);

  // 2 m to the right: the alignment black, the offset line 2 m south of it (travelling east).
  SetOffset(2);
  m_artist.SetHorizontalAlignment(Line(7, -5), m_space);
  EXPECT_EQ(m_receiver.Take(), (Seen{"role 3 (7)", "role 0 (7)"}));
  ASSERT_TRUE(m_artist.GetOffsetLine());
  EXPECT_EQ(m_artist.GetOffsetLine().m_nSourceKind, 7);
  EXPECT_EQ(Style(m_artist.GetAlignment()), Artist::kBlack);
  m_artist.GetIntegerBounds(bounds);
  EXPECT_EQ(bounds.top, m_space.WorldToInteger(0, -7).y);
  EXPECT_EQ(bounds.bottom, bounds.top);

  // Drawn: black alignment row 50, red offset row 70 (0.1 m a pixel).
  m_artist.UpdateStyles();
  const std::vector<COLORREF> pixels = views::testing::DrawOnWhite(m_artist, *m_pCanvas, m_window, kWidth, kHeight);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; };
  EXPECT_EQ(at(200, 50), Palette(Artist::kBlack));
  EXPECT_EQ(at(200, 70), Palette(Artist::kRed));

  // Taking the alignment away withdraws both.
  m_artist.SetHorizontalAlignment(nullptr, m_space);
  EXPECT_EQ(m_receiver.Take(), (Seen{"role 3 empty", "role 0 empty"}));
}

TEST_F(GraphicalGuidanceArtistTest, APicked3DLineTakesOverHorizontalGuidance) {
  CTraceCapture capture;
  // The keys declared, as in the program (and as any test before may have left them): the new
  // line resets the design's vertical guidance, which announces configuration change 18.
  DeclareVerticalGuidanceSettingsKeys();
  {
    store::CChangeSet set;
    GetVerticalGuidanceKeys().VerticalLift.SetValue(0.3, &set);
    set.Commit();
  }
  SetOffset(1.5);
  m_artist.SetHorizontalAlignment(Line(2, -5), m_space);
  m_receiver.Take();

  m_artist.Set3DLine(Line(6, -10), m_space);
  EXPECT_FALSE(m_artist.GetAlignment());
  EXPECT_EQ(Element(), Artist::k3DLineElement);
  EXPECT_EQ(Offset(), 0);
  // The offset line built from the 3D line goes as soon as the offset is reset, and says so.
  EXPECT_EQ(m_receiver.Take(),
            (Seen{"role 3 (6)", "change 7", "role 3 empty", "change 2", "change 18", "role 1 (6)", "role 0 (6)"}));
  EXPECT_FALSE(m_artist.GetOffsetLine());
  EXPECT_EQ(capture.Count("Publishing 3D line for vertical guidance, 1 entities"), 1u);
  EXPECT_EQ(capture.Count("Publishing 3D line for horizontal guidance, 1 entities"), 1u);
  ASSERT_EQ(m_receiver.m_vecLines.size(), 5u);
  EXPECT_GT(m_receiver.m_vecLines.back()->GetElementCount(), 0);

  // Unselecting horizontal guidance withdraws roles 0 and 3 and keeps the 3D line.
  m_artist.UnselectHorizontalGuidance();
  EXPECT_EQ(m_receiver.Take(), (Seen{"role 0 empty", "role 3 empty"}));
  EXPECT_TRUE(m_artist.Get3DLine());
  EXPECT_FALSE(m_artist.Is3DLineGuidingHorizontally());
  EXPECT_EQ(Style(m_artist.Get3DLine()), Artist::kBlue);
  EXPECT_EQ(capture.Count("Horizontal Guidance Unselected - publishing NULL lines"), 1u);

  // Without a 3D line both of its roles are withdrawn.
  m_artist.ClearAll();
  m_artist.Republish3DLine();
  EXPECT_EQ(m_receiver.Take(), (Seen{"role 1 empty", "role 0 empty"}));
  EXPECT_EQ(capture.Count("Publishing NULL 3D line, and NULL alignment"), 1u);
}

// A new 3D line gives up the design's vertical guidance settings (the lifts and the working
// surface); while the selection is locked they stay.
TEST_F(GraphicalGuidanceArtistTest, ANew3DLineResetsTheDesignsVerticalGuidanceUnlessLocked) {
  DeclareVerticalGuidanceSettingsKeys();
  const CVerticalGuidanceKeys& k = GetVerticalGuidanceKeys();
  auto lift = [&k](double value) {
    store::CChangeSet set;
    k.VerticalLift.SetValue(value, &set);
    k.VerticalOffsetAppliedTo.SetValue(eSurfaceVerticalOffset, &set);
    set.Commit();
  };
  lift(0.3);
  m_artist.Set3DLine(Line(6, -10), m_space);
  EXPECT_EQ(k.VerticalLift.GetValue(), 0);
  EXPECT_EQ(k.VerticalOffsetAppliedTo.GetValue(), eSurfaceDesign);
  m_artist.Use3DLineForHorizontal();  // locks the selection
  lift(0.3);
  m_artist.Set3DLine(Line(7, -12), m_space);
  EXPECT_EQ(k.VerticalLift.GetValue(), 0.3);
  EXPECT_EQ(k.VerticalOffsetAppliedTo.GetValue(), eSurfaceVerticalOffset);
}

TEST_F(GraphicalGuidanceArtistTest, EveryDeletionOfTheOffsetLineWithdrawsIt) {
  // The 3D line guides horizontally with an offset line beside it.
  m_artist.Set3DLine(Line(6, -10), m_space);
  SetOffset(3);
  m_artist.RepublishLines();
  ASSERT_TRUE(m_artist.GetOffsetLine());
  m_receiver.Take();

  // Selecting hides the 3D line; republishing deletes the offset line and, its source hidden,
  // must still withdraw it.
  m_artist.SetGuidanceMode(2);
  m_artist.Hide3DLineWhileSelecting();
  m_artist.RepublishLines();
  EXPECT_FALSE(m_artist.GetOffsetLine());
  EXPECT_EQ(m_receiver.Take(), (Seen{"role 1 (6)", "role 0 (6)", "role 3 empty"}));

  // Dropping the lists of a paging scheme or of the backdrops takes the offset line with them.
  struct Case {
    int sourceKind;
    int dropScheme;  // 0: the backdrops
    bool dropped;
  } cases[] = {{6, 1, true}, {6, 2, false}, {7, 2, true}, {0, 0, true}, {1, 0, true}, {2, 0, false}, {2, 1, false}};
  m_artist.SetGuidanceMode(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sourceKind * 10 + c.dropScheme);
    m_artist.SetHorizontalAlignment(Line(c.sourceKind, -5), m_space);
    ASSERT_TRUE(m_artist.GetOffsetLine());
    m_receiver.Take();
    if (c.dropScheme == 0)
      m_artist.DropBackdropLists();
    else
      m_artist.DropPagedLists(c.dropScheme);
    EXPECT_EQ(static_cast<bool>(m_artist.GetAlignment()), !c.dropped);
    EXPECT_EQ(static_cast<bool>(m_artist.GetOffsetLine()), !c.dropped);
    EXPECT_EQ(m_receiver.Take(), c.dropped ? Seen{"role 3 empty"} : Seen{});
  }
}

TEST_F(GraphicalGuidanceArtistTest, StylesFollowTheSelectionInProgress) {
  m_artist.Set3DLine(Line(6, -10), m_space);
  m_artist.Stop3DLineForHorizontal();
  m_artist.SetHorizontalAlignment(Line(2, -5), m_space);
  SetElement(Artist::kNoElement);  // the alignment guides horizontally now
  auto candidate = Line(2, -20);
  struct Case {
    int mode;
    bool candidate;
    int alignment, line;  // styles
  } cases[] = {
      {0, false, Artist::kRed, Artist::kBlue},     // no offset line: both red, the 3D line vertical only
      {1, false, Artist::kBlack, Artist::kBlue},   // alignment confirmed beside a 3D line
      {1, true, Artist::kHidden, Artist::kBlue},   // the candidate stands in for the alignment
      {2, false, Artist::kHidden, Artist::kBlue},  // picking a 3D line hides the alignment
      {2, true, Artist::kHidden, Artist::kHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.candidate);
    m_artist.SetGuidanceMode(c.mode);
    m_artist.SetCandidate(c.candidate ? candidate.get() : nullptr, m_space);
    m_artist.UpdateStyles();
    EXPECT_EQ(m_artist.GetAlignment().m_nStyle, c.alignment);
    EXPECT_EQ(m_artist.Get3DLine().m_nStyle, c.line);
  }
}

// A named alignment taken as the horizontal guide is published with its attributes: the line's
// elements carry the alignment's stations and elevations and its joints are bridged. The same
// list picked from linework goes without them, and its 1 m joint stays a gap.
TEST_F(GraphicalGuidanceArtistTest, ANamedAlignmentGuidesWithItsStationsAndElevations) {
  // Two lines along y = -5 m: 10 m to 20 m (stations 100 to 110, elevations 50 m to 51 m) and,
  // after a 1 m gap, 21 m to 31 m (stations 111 to 121, elevations 51.1 m to 52.1 m).
  auto alignment = [this] {
    auto store = std::make_shared<CGraphicalEntityStore>(6, true);
    for (double start : {10.0, 21.0}) {
      CGraphicalEntity* entity =
          CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations | kLineworkHasStations, false);
      entity->AddPoint(m_space.WorldToInteger(start, -5));
      entity->AddPoint(m_space.WorldToInteger(start + 10, -5));
      const double station = start == 10 ? 100 : 111, elevation = start == 10 ? 50 : 51.1;
      entity->GetStationing()->assign({station, station + 10});
      entity->GetElevations()->assign({static_cast<int32_t>(std::lround(elevation * 10000)),
                                       static_cast<int32_t>(std::lround((elevation + 1) * 10000))});
      entity->UpdateExtent();
      store->AddEntity(entity);
    }
    m_vecStores.push_back(store);
    return std::unique_ptr<CGuidableGraphicalEntityList>(store->BuildGuidableListOfEverything(true));
  };
  struct SGuidance {
    bool found = false;
    CGuidableElementLocation location;
  };
  auto guide = [](const CGuidableLine& line, double x, double y) {
    SGuidance guidance;
    std::shared_ptr<CGuidableLine::CGuidanceHandle> handle = line.CreateGuidanceHandle();
    CGuidableElement* best = line.FindBestElement(x, y);
    if (best == nullptr) return guidance;
    line.SeedGuidanceHandle(*handle, best);
    guidance.found = line.CalculateGuidance(handle, x, y, guidance.location);
    return guidance;
  };

  m_artist.SetHorizontalAlignment(alignment(), m_space, true);
  EXPECT_EQ(m_receiver.Take(), (Seen{"role 3 empty", "role 0 (6)"}));
  ASSERT_EQ(m_receiver.m_vecLines.size(), 1u);
  const CGuidableLine& named = *m_receiver.m_vecLines.back();
  SGuidance at = guide(named, 15, -5);
  ASSERT_TRUE(at.found);
  EXPECT_NEAR(at.location.InterpolateStation(), 105, 1e-6);
  EXPECT_NEAR(at.location.InterpolateElevation(), 50.5, 1e-6);
  at = guide(named, 26, -5);
  ASSERT_TRUE(at.found);
  EXPECT_NEAR(at.location.InterpolateStation(), 116, 1e-6);
  EXPECT_NEAR(at.location.InterpolateElevation(), 51.6, 1e-6);
  at = guide(named, 20.5, -5);
  ASSERT_TRUE(at.found) << "the joint is bridged";
  EXPECT_NEAR(at.location.m_dOffset, 0, 1e-6);

  m_artist.SetHorizontalAlignment(alignment(), m_space);
  m_receiver.Take();
  ASSERT_EQ(m_receiver.m_vecLines.size(), 2u);
  const CGuidableLine& picked = *m_receiver.m_vecLines.back();
  at = guide(picked, 15, -5);
  ASSERT_TRUE(at.found);
  EXPECT_EQ(at.location.InterpolateStation(), 1e308);
  EXPECT_EQ(at.location.InterpolateElevation(), 1e308);
  EXPECT_FALSE(guide(picked, 20.5, -5).found) << "nearest the gap";
}

TEST_F(GraphicalGuidanceArtistTest, AListFromAnotherSpaceIsDrawnAndPublishedInItsOwn) {
  m_artist.SetHorizontalAlignment(Line(0, -5), m_space);
  m_artist.UpdateStyles();
  const std::vector<COLORREF> before = views::testing::DrawOnWhite(m_artist, *m_pCanvas, m_window, kWidth, kHeight);
  EXPECT_GT(views::testing::Inked(before), 100u);
  m_receiver.Take();
  m_receiver.m_vecLines.clear();

  // The view's space moves 4 m east: the same world line shows at the same pixels once the view
  // follows, and the published line keeps the list's space.
  m_artist.SetIntegerSpace(CIntegerSpace(4, 0));
  CViewportTransform moved = m_view;
  moved.SetOrigin(m_view.GetOrigin() + CIntegerPoint{-40000, 0});
  m_artist.SetView(moved);
  EXPECT_EQ(views::testing::DrawOnWhite(m_artist, *m_pCanvas, m_window, kWidth, kHeight), before);
  m_artist.SetHorizontalAlignment(Line(0, -5), m_space);
  m_receiver.Take();
  ASSERT_EQ(m_receiver.m_vecLines.size(), 1u);
  EXPECT_EQ(m_receiver.m_vecLines[0]->GetIntegerSpace(), m_space);
}

}  // namespace

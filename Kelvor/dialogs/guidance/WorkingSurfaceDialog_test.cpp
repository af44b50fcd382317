// The working surface dialog headless: the keys offered by operator option, design model and
// reference surfaces, the kind each key selects and what OK hands back.

#include "Kelvor/dialogs/guidance/WorkingSurfaceDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace guidance {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CVerticalOffsetFromDialog;
using LatestSurfaces = KeepLatestMessage::GetLatest<CReferenceSurfaceList>;

// Run waits until this is non-null before it calls the test's steps, so they use the result
// unchecked.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }

std::string WindowText(HWND window) {
  char text[256] = {};
  if (window) ::GetWindowText(window, text, sizeof text);
  return text;
}
std::string Caption() { return WindowText(CModalScript::Front()); }
// A control that does not exist counts as hidden. IsWindowVisible also requires the parent windows
// to be visible, so the page must be on screen when this is asked.
bool Visible(int control) {
  HWND window = ::GetDlgItem(Front()->m_hWnd, control);
  return window && ::IsWindowVisible(window);
}

CReferenceSurfaceEntry Entry(const char* name, double offset, int type) {
  CReferenceSurfaceEntry entry;
  entry.m_strName = name;
  entry.m_dOffset = offset;
  entry.m_nType = type;
  return entry;
}

// Prepares what the dialog reads when it is built: the model in the test registry and the kept
// surface list. Model 1 is the default, so the layered lift is available unless a test sets
// another model.
class WorkingSurfaceDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SetModel(1); }
  // The kept list and the operator options live outside the fixture and would leak into the next
  // test. The options pointer may also refer to a local variable of the test body that has just
  // ended.
  void TearDown() override {
    SetSurfaces(nullptr);
    SetProgramOperatorOptions(nullptr);
  }
  void SetModel(int model) { m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, model); }
  // Replaces the kept record directly, under its lock. Call it before Run, because the dialog
  // fetches the list in its constructor; null stands for no list at all.
  static void SetSurfaces(std::shared_ptr<CReferenceSurfaceList> list) {
    std::lock_guard<CCriticalSection> guard(LatestSurfaces::GetLock());
    LatestSurfaces::GetRecord().m_pMessage = std::move(list);
  }
  // The design surface, one paged pair and two offset surfaces (entries 2 and 3).
  static void SetThreeSurfaces() {
    SetSurfaces(std::make_shared<CReferenceSurfaceList>(std::vector<CReferenceSurfaceEntry>{
        Entry("Design", 0, eDesignReferenceSurface), Entry("Pair", 0, ePagedReferenceSurfacePair),
        Entry("Subgrade", 1.25, eOffsetReferenceSurface), Entry("Base", -12.5, eOffsetReferenceSurface)}));
  }
  // Builds a new dialog for each call, so it picks up the model, surfaces and lift style set just
  // before. The act has to finish with Return or Escape to end DoModal, whose result is returned;
  // kind and surface then hold what the dialog handed back.
  INT_PTR Run(int& kind, BYTE& surface, std::function<void()> act) {
    Dialog dialog(m_screen.GetWindow(), kind, surface);
    return testing::RunScripted([&] { return dialog.DoModal(); },
                                {{"up", [] { return Front() && !CModalScript::FrontBox(); }, std::move(act)}});
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  CMetricDistanceUnits m_metres;
};

// Covers the edges of the formula. "3 m" has no point, which counts as position -1 and gives 2 * 5
// = 10 spaces. "-123.0 m" gets 0 + 1 = 1 space, while "-1234.5 m" comes to -2 + 1 = -1 and stays
// as it is.
TEST_F(WorkingSurfaceDialogTest, DecimalPointsLineUp) {
  const struct {
    const char* text;
    const char* aligned;
  } cases[] = {{"1.250 m", "      1.250 m"}, {"-12.500 m", "   -12.500 m"}, {"12345.0 m", "12345.0 m"},
               {"3 m", "          3 m"},     {"-123.0 m", " -123.0 m"},     {"-1234.5 m", "-1234.5 m"}};
  for (const auto& c : cases) EXPECT_EQ(AlignDecimalPoint(c.text), c.aligned) << c.text;
}

// Each key with what it needs, the kind it selects and its caption, description and picture.
TEST_F(WorkingSurfaceDialogTest, KeysSelectTheirKinds) {
  // The surfaces are needed for F2 to be offered. The layered row expects 2602 and 354, the result
  // for lift style 0 without side slope, so no other style may be left in the kept message.
  SetThreeSurfaces();
  const struct {
    BYTE key;
    int kind;
    const char* caption;
    UINT description;
    UINT picture;
  } cases[] = {
      {VK_F1, eSurfaceDesign, "Working Surface: Design Surface", 2601, 0},
      {VK_F2, eSurfaceReference, "Working Surface: Reference Surface", 0, 0},
      {VK_F3, eSurfaceLayeredLift, "Working Surface: Layered Lift", 2602, 354},
      {VK_F4, eSurfacePerpendicularOffset, "Working Surface: Perpendicular Lift", 2599, 352},
      {VK_F5, eSurfaceVerticalOffset, "Working Surface: Vertical Lift", 2605, 358},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    int kind = eSurfaceDesign;
    BYTE surface = 0;
    EXPECT_EQ(Run(kind, surface,
                  [&] {
                    CModalScript::Key(c.key);
                    EXPECT_EQ(Caption(), c.caption);
                    EXPECT_EQ(Front()->GetDescriptionId(), c.description);
                    // A picture of 0 in the table means that none is shown; the id is then not
                    // compared, only the visibility below.
                    if (c.picture) {
                      EXPECT_EQ(Front()->GetPictureId(), c.picture);
                    }
                    EXPECT_EQ(Visible(Dialog::kList), c.kind == eSurfaceReference);
                    EXPECT_EQ(Visible(Dialog::kDescription), c.kind != eSurfaceReference);
                    EXPECT_EQ(Visible(Dialog::kPicture), c.picture != 0);
                    CModalScript::Key(VK_RETURN);
                  }),
              IDOK);
    EXPECT_EQ(kind, c.kind);
  }
}

// The layered lift's text and picture follow the road's lift style and, for the normal style,
// whether the side slopes lower or raise; an unknown style leaves the ones shown before.
TEST_F(WorkingSurfaceDialogTest, TheLayeredLiftIsDescribedByTheLiftStyle) {
  using CLiftStyle = CSimpleMessage<ELiftStyleFromRoad, unsigned int>;
  // Styles 1 and 2 ignore the side slope, so each appears with one value only. Style 7 matches no
  // case and must keep 2599 and 352 from the perpendicular lift.
  const struct {
    int style;
    BYTE sideSlope;
    UINT description, picture;
  } cases[] = {
      {0, 1, 2597, 355}, {0, 0, 2602, 354}, {1, 0, 4233, 3617}, {2, 1, 4232, 3616}, {7, 0, 2599, 352},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    // Must come before Run: the dialog reads the style once, in its constructor.
    KeepAsLatest<CLiftStyle>(
        std::make_shared<const CLiftStyle>(CLiftStyle{static_cast<ELiftStyleFromRoad>(c.style), 0u}));
    // Unlike the style, this value is read again on each selection of the layered lift.
    GetRoadingEngineRegKey()->SetByte(regid::RoadingEngine::SideSlope, c.sideSlope, eLogNever);
    int kind = eSurfaceDesign;
    BYTE surface = 0;
    // The result and the kind handed back are not checked here; only the text and picture ids
    // matter, so the dialog is left with Escape.
    Run(kind, surface, [&] {
      CModalScript::Key(VK_F4);  // the perpendicular lift first: its text stays for an unknown style
      CModalScript::Key(VK_F3);
      EXPECT_EQ(Front()->GetDescriptionId(), c.description);
      EXPECT_EQ(Front()->GetPictureId(), c.picture);
      CModalScript::Key(VK_ESCAPE);
    });
  }
  KeepAsLatest<CLiftStyle>(nullptr);
}

// Without a design model of kind 1 or a reference surface of type 2 the keys go, and an incoming
// kind that needs them shows and returns the design surface.
TEST_F(WorkingSurfaceDialogTest, MissingModelOrSurfacesFallBackToTheDesign) {
  // The last row shows that the fallback is limited to kinds that lack their data: a vertical
  // offset needs neither model 1 nor a surface, so it survives model 3.
  const struct {
    const char* name;
    int model;
    bool offsetSurfaces;
    int incoming;
    int returned;
    const char* key2;
    const char* key3;
  } cases[] = {
      {"model 1, surfaces", 1, true, eSurfaceReference, eSurfaceReference, "Reference\nSurface", "Layered\nLift"},
      {"no type 2", 1, false, eSurfaceReference, eSurfaceDesign, "", "Layered\nLift"},
      {"model 3", 3, true, eSurfaceLayeredLift, eSurfaceDesign, "Reference\nSurface", ""},
      {"model 3, lift kept", 3, true, eSurfaceVerticalOffset, eSurfaceVerticalOffset, "Reference\nSurface", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetModel(c.model);
    // The other branch keeps a list that exists but has no entries, so the dialog's search finds
    // no row and the reference key gets no caption.
    if (c.offsetSurfaces)
      SetThreeSurfaces();
    else
      SetSurfaces(std::make_shared<CReferenceSurfaceList>());
    int kind = c.incoming;
    BYTE surface = 0;
    EXPECT_EQ(Run(kind, surface,
                  [&] {
                    // Softkey positions count from 0, so 1 is the F2 key and 2 is F3.
                    EXPECT_EQ(CModalScript::SoftkeyCaption(1), c.key2);
                    EXPECT_EQ(CModalScript::SoftkeyCaption(2), c.key3);
                    if (c.returned == eSurfaceDesign) {
                      EXPECT_EQ(Caption(), "Working Surface: Design Surface");
                    }
                    // In the last row this press would be noticed: selecting the layered lift
                    // under model 3 would fall back to the design surface, and the returned kind
                    // would no longer be the vertical offset.
                    if (!*c.key3) CModalScript::Key(VK_F3);  // not offered: does nothing
                    CModalScript::Key(VK_RETURN);
                  }),
              IDOK);
    EXPECT_EQ(kind, c.returned);
  }
}

// The rows stand for entries 2 and 3 of the whole list. Incoming index 3 must therefore select row
// 1, and choosing row 0 must hand back 2, not 0.
TEST_F(WorkingSurfaceDialogTest, ReferenceSurfaceRowsMapToTheWholeList) {
  SetThreeSurfaces();
  int kind = eSurfaceReference;
  BYTE surface = 3;  // "Base", the second row
  EXPECT_EQ(Run(kind, surface,
                [] {
                  CTwoColumnListBox& list = Front()->GetList();
                  ASSERT_EQ(list.GetCount(), 2);
                  EXPECT_EQ(list.GetCurSel(), 1);
                  CString row;
                  list.GetText(0, row);
                  // The tab before the offset and the digit after the spaces pin the padding
                  // exactly: six spaces for a point at position 1, three for "-12.500m".
                  EXPECT_NE(std::string(row).find("\t      1.250m"), std::string::npos) << row;
                  list.GetText(1, row);
                  EXPECT_NE(std::string(row).find("\t   -12.500m"), std::string::npos) << row;
                  // Moves the selection in the control itself; OnOK asks the list for its current
                  // row, so no further notice to the dialog is needed.
                  list.SetCurSel(0);
                  CModalScript::Key(VK_RETURN);
                }),
            IDOK);
  EXPECT_EQ(kind, eSurfaceReference);
  EXPECT_EQ(surface, 2);
}

// F5 does change the dialog's own kind to the vertical offset, but only OnOK writes to the caller,
// so Escape must leave both variables as they were.
TEST_F(WorkingSurfaceDialogTest, EscChangesNothing) {
  SetThreeSurfaces();
  int kind = eSurfaceReference;
  BYTE surface = 3;
  EXPECT_EQ(Run(kind, surface,
                [] {
                  CModalScript::Key(VK_F5);
                  CModalScript::Key(VK_ESCAPE);
                }),
            IDCANCEL);
  EXPECT_EQ(kind, eSurfaceReference);
  EXPECT_EQ(surface, 3);
}

TEST_F(WorkingSurfaceDialogTest, NoOptionNoKeyNoHint) {
  SetThreeSurfaces();
  // Declared in the test body because the program keeps just a pointer to it; it has to exist for
  // as long as the dialog runs.
  COperatorOptions options{SOperatorOptionsMachine{}};
  // The stored form starts with the header, low byte first, followed by one byte per option. The
  // resize fills these with 0, which turns the options off.
  std::vector<BYTE> stored{kOperatorOptionsHeader & 0xFF, kOperatorOptionsHeader >> 8};
  stored.resize(2 + kOperatorOptionCount, 0);
  options.ApplyStoredForm(stored);
  SetProgramOperatorOptions(&options);
  // Model 1 is set, so this kind passes the dialog's availability check although its key is not
  // offered. Return must hand it back unchanged instead of falling back to the design surface.
  int kind = eSurfaceLayeredLift;
  BYTE surface = 0;
  EXPECT_EQ(Run(kind, surface,
                [] {
                  for (int key = 0; key < 5; ++key) EXPECT_EQ(CModalScript::SoftkeyCaption(key), "") << key;
                  // The hint is shown only if at least one key is offered.
                  EXPECT_FALSE(Visible(Dialog::kHint));
                  CModalScript::Key(VK_RETURN);
                }),
            IDOK);
  EXPECT_EQ(kind, eSurfaceLayeredLift);
}

}  // namespace
}  // namespace guidance

/*
 * Exercises the cursor, inserts and mirrors in memory first, then loading and saving with real
 * files under a temporary root. Profiles are built through InsertAtCursor, so each test starts
 * with the cursor behind the last piece. The file tests write or read the raw text beside the
 * library's own calls and compare it, the loaded profile and the captured log lines.
 */
#include "NavigationEngineLib/guidance/2DHexProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

std::vector<CProfileVector> Pieces(const C2DHexProfile& profile) {
  return {profile.GetPieces().begin(), profile.GetPieces().end()};
}

// A (0, 0) among the pieces would fail the calling test, since the insert refuses it.
C2DHexProfile Built(const std::vector<CProfileVector>& pieces, const std::string& name = "P") {
  C2DHexProfile profile(name);
  for (const CProfileVector& piece : pieces) EXPECT_TRUE(profile.InsertAtCursor(piece));
  return profile;
}

// The stored name is separate from the file's name so that tests can make the two disagree. It
// goes in unescaped, so a character reference in it reaches the parser as such.
std::string ProfileFile(const std::string& name, const std::string& version, const std::string& coords) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profile name=\"" + name + "\" version=\"" + version +
         "\">\n    <coords>" + coords + "</coords>\n</profile>\n";
}

TEST(TwoDHexProfileTest, InsertsBuildTheProfileInOrderAndTheCursorStepsOverThem) {
  C2DHexProfile profile = Built({{1, 0}, {2, -1}, {0.5, 0.5}});
  EXPECT_FALSE(profile.InsertAtCursor({0, 0}));
  // Still 3: the refused insert did not move the cursor.
  EXPECT_EQ(3, profile.GetCursor());
  EXPECT_FALSE(profile.IsAtStart());
  EXPECT_FALSE(profile.StepForward());
  // 1 + 2 + 0.5 and 0 - 1 + 0.5; these values are exact in binary, so plain equality holds.
  EXPECT_EQ((CProfileVector{3.5, -0.5}), profile.GetCursorOffset());
  EXPECT_EQ((CProfileVector{}), profile.GetCursorVector());
  EXPECT_TRUE(profile.StepBack());
  EXPECT_TRUE(profile.StepBack());
  // Two steps back from 3 leave the cursor at 1, in front of the second piece.
  EXPECT_EQ((CProfileVector{2, -1}), profile.GetCursorVector());
  // From piece 1 the cursor reaches the start but reports false.
  EXPECT_FALSE(profile.StepBack());
  EXPECT_EQ(0, profile.GetCursor());
  EXPECT_TRUE(profile.IsAtStart());
  // A built profile has direction 1, so this steps forward.
  EXPECT_TRUE(profile.StepInDirection());
  EXPECT_EQ(1, profile.GetCursor());
  // An insert at the cursor goes between the pieces around it.
  EXPECT_TRUE(profile.InsertAtCursor({0, -2}));
  EXPECT_EQ((std::vector<CProfileVector>{{1, 0}, {0, -2}, {2, -1}, {0.5, 0.5}}), Pieces(profile));
  EXPECT_EQ(2, profile.GetCursor());
  EXPECT_EQ((CProfileVector{1, -2}), profile.GetOffsetOfFirst(2));
}

TEST(TwoDHexProfileTest, MirrorsContinueAtTheBackOrPrecedeAtTheFrontKeepingTheCursorOnItsPiece) {
  C2DHexProfile back = Built({{1, -1}, {2, 0}});
  back.AppendMirror(false);
  // (0,0) (1,-1) (3,-1), mirrored about x = 3: (5,-1) (6,0).
  EXPECT_EQ((std::vector<CProfileVector>{{1, -1}, {2, 0}, {2, 0}, {1, 1}}), Pieces(back));
  // The width doubles from 3 to 6 and the height returns to 0, as the mirrored steps undo each
  // descent.
  EXPECT_EQ((CProfileVector{6, 0}), back.GetOffsetOfFirst(4));

  C2DHexProfile front = Built({{1, -1}, {2, 0}});
  ASSERT_TRUE(front.StepBack());  // before the second piece
  front.AppendMirror(true);
  EXPECT_EQ((std::vector<CProfileVector>{{2, 0}, {1, 1}, {1, -1}, {2, 0}}), Pieces(front));
  // The cursor stood at 1 and two pieces went in before it.
  EXPECT_EQ(3, front.GetCursor());
  EXPECT_EQ((CProfileVector{2, 0}), front.GetCursorVector());
}

class TwoDHexProfileFileTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // Saving does not create folders, as the last test shows, so the folder has to exist
    // beforehand.
    MakeFolder(".Profile");
  }
  // The library is given this path with backslashes; HostFile names the same file for the helpers
  // that read and write it directly.
  static std::string PathOf(const std::string& name) { return "\\.Profile\\" + name + ".profile"; }
  std::string HostFile(const std::string& name) const { return ".Profile/" + name + ".profile"; }
};

TEST_F(TwoDHexProfileFileTest, SavedProfilesHaveThreeDecimalsAndLoadBackNudged) {
  // The values are chosen to round: 1.23456 goes up to 1.235 and 0.0004 down to 0.000.
  C2DHexProfile profile = Built({{1.23456, -0.5}, {-2, 0.0004}}, "Trench");
  ASSERT_TRUE(C2DHexProfile::SaveProfile(PathOf("Trench"), profile));
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<profile name=\"Trench\" version=\"1.0\">\n"
      "    <coords>\n"
      "        <coord x=\"1.235\" y=\"-0.500\"/>\n"
      "        <coord x=\"-2.000\" y=\"0.000\"/>\n"
      "    </coords>\n"
      "</profile>\n",
      ReadHost(HostFile("Trench")));

  C2DHexProfile loaded;
  ASSERT_TRUE(C2DHexProfile::LoadProfile(PathOf("Trench"), loaded));
  EXPECT_EQ("Trench", loaded.GetName());
  ASSERT_EQ(2u, loaded.GetPieceCount());
  EXPECT_DOUBLE_EQ(1.235 + 1e-10, loaded.GetPieces()[0].x);
  // The "0.000" written for 0.0004 comes back as a piece of its own.
  EXPECT_DOUBLE_EQ(1e-10, loaded.GetPieces()[1].y);
  // Only the first piece decides the direction; the second, running to -2, has no say.
  EXPECT_EQ(1, loaded.GetDirection());
}

TEST_F(TwoDHexProfileFileTest, AnEmptyProfileSavesAnEmptyCoordsElementAndLoadsWithoutPieces) {
  ASSERT_TRUE(C2DHexProfile::SaveProfile(PathOf("Empty"), C2DHexProfile("Empty")));
  // An empty element is still an element, so this loads, unlike a root with no child at all.
  EXPECT_NE(std::string::npos, ReadHost(HostFile("Empty")).find("<coords/>"));
  C2DHexProfile loaded;
  ASSERT_TRUE(C2DHexProfile::LoadProfile(PathOf("Empty"), loaded));
  EXPECT_FALSE(loaded.HasPoints());
  EXPECT_EQ(1, loaded.GetDirection());
}

TEST_F(TwoDHexProfileFileTest, FilePiecesLoadAsTheyStandWithTheDirectionFromTheFirst) {
  // Any root and coordinates element names; reading stops at the first child not named "coord",
  // and a missing value repeats the one before it.
  WriteHost(HostFile("Left"),
            "<?xml version=\"1.0\"?><shape name=\"Left\" version=\"1.0\"><points>"
            "<coord x=\"-1.000\" y=\"0.000\"/><coord x=\"0.000\" y=\"0.000\"/><coord y=\"-2\"/>"
            "<other x=\"5\" y=\"5\"/><coord x=\"7\" y=\"7\"/></points></shape>");
  C2DHexProfile loaded;
  ASSERT_TRUE(C2DHexProfile::LoadProfile(PathOf("Left"), loaded));
  // The piece (7, 7) is not among them: the element "other" ends the reading rather than being
  // skipped.
  ASSERT_EQ(3u, loaded.GetPieceCount());
  EXPECT_DOUBLE_EQ(1e-10, loaded.GetPieces()[1].x);
  EXPECT_DOUBLE_EQ(1e-10, loaded.GetPieces()[1].y);
  // The third piece has no x, so it takes the 1e-10 of the second and gets a nudge of its own.
  EXPECT_DOUBLE_EQ(2e-10, loaded.GetPieces()[2].x);
  EXPECT_DOUBLE_EQ(-2 + 1e-10, loaded.GetPieces()[2].y);
  EXPECT_EQ(-1, loaded.GetDirection());
  // Direction -1: "in direction" steps back from the end.
  EXPECT_TRUE(loaded.StepInDirection());
  // Loading left the cursor at 3, behind the last piece.
  EXPECT_EQ(2, loaded.GetCursor());
}

TEST_F(TwoDHexProfileFileTest, AStoredNameThatIsNotTheFileNameIsFixedOnDiskOnlyForVersionOne) {
  // Both files store the name "A" and differ only in version, so the version alone explains the
  // different outcomes.
  WriteHost(HostFile("B"), ProfileFile("A", "1.0", "<coord x=\"1\" y=\"-1\"/>"));
  WriteHost(HostFile("C"), ProfileFile("A", "2.0", "<coord x=\"1\" y=\"-1\"/>"));
  // The capture has to be in place before the loads whose lines it counts.
  CTraceCapture trace;
  C2DHexProfile fixed, kept;
  ASSERT_TRUE(C2DHexProfile::LoadProfile(PathOf("B"), fixed));
  ASSERT_TRUE(C2DHexProfile::LoadProfile(PathOf("C"), kept));
  EXPECT_EQ("B", fixed.GetName());
  EXPECT_EQ(1u, trace.Count("Fixing profile name in \\.Profile\\B.profile"));
  EXPECT_NE(std::string::npos, ReadHost(HostFile("B")).find("<profile name=\"B\" version=\"1.0\">"));
  // "A" is acceptable as a file name, so nothing else replaces it either.
  EXPECT_EQ("A", kept.GetName());
  EXPECT_EQ(0u, trace.Count("Fixing profile name in \\.Profile\\C.profile"));
}

TEST_F(TwoDHexProfileFileTest, AStoredNameThatCouldLeaveTheProfileFolderIsRefused) {
  // The version "2.0" used below rules out the plain file-name fix, so only the refusal can change
  // these names. The reference &#10; becomes a real line feed once parsed.
  for (const char* name : {"..\\..\\x", "a/b", "c:evil", "line&#10;feed"}) {
    WriteHost(HostFile("Safe"), ProfileFile(name, "2.0", "<coord x=\"1\" y=\"-1\"/>"));
    C2DHexProfile loaded;
    ASSERT_TRUE(C2DHexProfile::LoadProfile(PathOf("Safe"), loaded)) << name;
    EXPECT_EQ("Safe", loaded.GetName()) << name;
    // The replacement is also written back, so the refused name is gone from the disk.
    EXPECT_NE(std::string::npos, ReadHost(HostFile("Safe")).find("name=\"Safe\"")) << name;
  }
}

TEST_F(TwoDHexProfileFileTest, AFailedRewriteLeavesTheFileAsItWas) {
  const std::string original = ProfileFile("A", "1.0", "<coord x=\"1\" y=\"-1\"/>");
  WriteHost(HostFile("B"), original);
  // Read-only for everyone: the load can still read the file, while its rewrite is expected to
  // fail.
  ASSERT_EQ(0, chmod(Host(HostFile("B")).c_str(), 0444));
  CTraceCapture trace;
  C2DHexProfile loaded;
  // The load succeeds all the same, as the failed save costs only the corrected name on disk.
  EXPECT_TRUE(C2DHexProfile::LoadProfile(PathOf("B"), loaded));
  EXPECT_EQ(1u, trace.Count("Could not save the profile to disk: \\.Profile\\B.profile"));
  EXPECT_EQ(original, ReadHost(HostFile("B")));
  EXPECT_EQ(1u, loaded.GetPieceCount());
}

TEST_F(TwoDHexProfileFileTest, UnreadableFilesFailWithTheirLogLine) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    const char* line;
  };
  // The cases fail at successive stages: opening, parsing, a root without children, a text where
  // the coordinates element belongs, and a value that parses but is not finite.
  const Case cases[] = {
      {"Missing", nullptr, "Could not load profile file \\.Profile\\Missing.profile: Failed to open file"},
      {"NotXml", "<profile name=", "Could not load profile file \\.Profile\\NotXml.profile: XML_ERROR"},
      {"NoCoords", "<profile name=\"NoCoords\" version=\"1.0\"/>", "Failed to DeSerialize the profile NoCoords"},
      {"Text", "<profile name=\"Text\" version=\"1.0\">words</profile>", "Failed to DeSerialize the profile Text"},
      {"NaN", "<profile name=\"NaN\"><coords><coord x=\"nan\" y=\"1\"/></coords></profile>",
       "Failed to DeSerialize the profile NaN"},
  };
  for (const Case& c : cases) {
    if (c.content) WriteHost(HostFile(c.name), c.content);
    // A fresh capture for each case keeps the lines of earlier cases out of the count.
    CTraceCapture trace;
    C2DHexProfile loaded;
    EXPECT_FALSE(C2DHexProfile::LoadProfile(PathOf(c.name), loaded)) << c.name;
    EXPECT_EQ(1u, trace.Count(c.line)) << c.name;
    // The text alone would not show the level, so this also asks for a line marked as an error.
    EXPECT_TRUE(trace.Matching("ERROR").size() >= 1) << c.name;
  }
}

TEST_F(TwoDHexProfileFileTest, AProfileThatCannotBeWrittenIsReported) {
  CTraceCapture trace;
  // The profile itself is valid and serialises, so the missing folder is what makes the save fail.
  EXPECT_FALSE(C2DHexProfile::SaveProfile("\\NoFolder\\X.profile", Built({{1, 1}})));
  EXPECT_EQ(1u, trace.Count("Could not save the profile to disk: \\NoFolder\\X.profile"));
}

}  // namespace

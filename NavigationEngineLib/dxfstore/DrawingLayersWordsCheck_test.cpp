// A small drawing written group by group: which layers' entities become entities (frozen and
// switched-off layers give none, a layer the table does not name is drawn, a second table entry
// of a name in other letter case changes nothing), and a line whose ends differ only in height
// gives none.
#include <gtest/gtest.h>

#include <string>

#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "host/file/testing/TempRoot.h"

namespace {

std::string Group(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }

std::string Layer(const std::string& name, int colour, int flags) {
  return Group(0, "LAYER") + Group(2, name) + Group(70, std::to_string(flags)) + Group(62, std::to_string(colour)) +
         Group(6, "CONTINUOUS");
}

std::string Line(const std::string& layer, double x1, double y1, double z1, double x2, double y2, double z2) {
  return Group(0, "LINE") + Group(8, layer) + Group(10, std::to_string(x1)) + Group(20, std::to_string(y1)) +
         Group(30, std::to_string(z1)) + Group(11, std::to_string(x2)) + Group(21, std::to_string(y2)) +
         Group(31, std::to_string(z2));
}

std::string Drawing(const std::string& layers, const std::string& entities) {
  return Group(0, "SECTION") + Group(2, "HEADER") + Group(9, "$ACADVER") + Group(1, "AC1009") + Group(0, "ENDSEC") +
         Group(0, "SECTION") + Group(2, "TABLES") + Group(0, "TABLE") + Group(2, "LAYER") + Group(70, "5") + layers +
         Group(0, "ENDTAB") + Group(0, "ENDSEC") + Group(0, "SECTION") + Group(2, "ENTITIES") + entities +
         Group(0, "ENDSEC") + Group(0, "EOF");
}

class DrawingLayersWordsCheck : public host::testing::CTempRootTest {
 protected:
  // The entities the drawing gave, or -1 when the read failed.
  long long Read(const std::string& text) {
    WriteHost("drawing.dxf", text);
    CGraphicalEntityStore store(6, true);
    Plimvar::CKelvorDrawingDXFReader reader(store, "\\drawing.dxf", 4096);
    if (reader.ReadDrawingFile() != 0) return -1;
    return static_cast<long long>(reader.GetEntityCount());
  }
};

TEST_F(DrawingLayersWordsCheck, OnlyVisibleLayersAreDrawn) {
  const std::string layers = Layer("Shown", 3, 0) + Layer("Frozen", 3, 1) + Layer("ThawedInNewViewports", 3, 2) +
                             Layer("Off", -3, 0) + Layer("shown", -3, 1);
  const struct {
    const char* layer;
    long long entities;
  } cases[] = {
      {"Shown", 1}, {"SHOWN", 1}, {"Frozen", 0}, {"ThawedInNewViewports", 0}, {"Off", 0}, {"NotInTheTable", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(Drawing(layers, Line(c.layer, 0, 0, 0, 10, 0, 0))), c.entities) << c.layer;
}

TEST_F(DrawingLayersWordsCheck, ALineRisingStraightUpIsNoEntity) {
  EXPECT_EQ(Read(Drawing(Layer("0", 7, 0), Line("0", 5, 5, 0, 5, 5, 3) + Line("0", 5, 5, 0, 6, 5, 0))), 1);
}

}  // namespace

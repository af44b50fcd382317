/*
 * Draws kerb machines and pavers from tables of figures in symbol units. A Draw method first calls
 * GetDrawableOrigin, which proves that a solution with a frame in range is there, then turns world
 * positions into pixels with ToScreen and axes into pixel vectors with VectorToScreen, and hands
 * both to DrawSymbol together with a table symbol. The kerb machine is placed by the machine frame
 * and the measure-up calibration. The paver is placed by PlacePaver from the selected mast and the
 * paving keys, and GetPaverFootprint uses the same placement, so drawing and footprint agree on
 * where the paver stands.
 */
#include "Kavren/guidance/PavingMachineArtists.h"

#include <cmath>

#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

const char* const kFigureName = "unamed_figure";

// Every figure of the tables below shares one name.
template <size_t N>
struct CNames {
  const char* m_names[N];
  CNames() {
    // The array has to hold N valid pointers because the symbols take one name for each figure.
    // The loop binds by reference; a copy would leave the entries unset.
    for (const char*& name : m_names) name = kFigureName;
  }
};

// clang-format off
const int kVarnetV10Figure0[] = {0, 0, 0, 1200, 700, 1200, 700, 0};
// A figure is a flat list of x, y pairs. This one reads (-100, 1200), (-100, 1800), (900, 1800),
// (900, 1200), a rectangle 1000 wide and 600 high. The first corner is not repeated at the end.
const int kVarnetV10Figure1[] = {-100, 1200, -100, 1800, 900, 1800, 900, 1200};
const int kVarnetV10Figure2[] = {-100, 2000, -100, 2700, 900, 2700, 900, 2000};
const int kVarnetV10Figure3[] = {300, -200, 300, 1100, 400, 1100, 400, -200};
const int kVarnetV10Figure4[] = {1000, -800, 1000, 300, 1500, 300, 1500, -800};
const int kVarnetV10Figure5[] = {1100, -700, 1100, -600, 1400, -600, 1400, -700};
const int kVarnetV10Figure6[] = {1100, -500, 1100, -400, 1400, -400, 1400, -500};
const int kVarnetV10Figure7[] = {1100, -300, 1100, -200, 1400, -200, 1400, -300};
const int kVarnetV10Figure8[] = {1100, -100, 1100, 0, 1400, 0, 1400, -100};
const int kVarnetV10Figure9[] = {1100, 100, 1100, 200, 1400, 200, 1400, 100};
const int kVarnetV10Figure10[] = {1600, -1200, 1600, 0, 2400, 0, 2400, -1200};
const int kVarnetV10Figure11[] = {2500, -800, 2500, 300, 3000, 300, 3000, -800};
const int kVarnetV10Figure12[] = {200, -200, 200, -100, 1300, -100, 1300, -200};
const int kVarnetV10Figure13[] = {2600, 100, 2600, 200, 2900, 200, 2900, 100};
const int kVarnetV10Figure14[] = {2600, -100, 2600, 0, 2900, 0, 2900, -100};
const int kVarnetV10Figure15[] = {2600, -300, 2600, -200, 2900, -200, 2900, -300};
const int kVarnetV10Figure16[] = {1600, -1200, 1600, -900, 2400, -900, 2400, -1200};
const int kVarnetV10Figure17[] = {2600, -500, 2600, -400, 2900, -400, 2900, -500};
const int kVarnetV10Figure18[] = {2600, -700, 2600, -600, 2900, -600, 2900, -700};
const int kVarnetV10Figure19[] = {1000, 500, 1000, 1600, 1500, 1600, 1500, 500};
const int kVarnetV10Figure20[] = {2500, 500, 2500, 1600, 3000, 1600, 3000, 500};
const int kVarnetV10Figure21[] = {-100, 2600, -100, 2700, 1900, 2700, 1900, 2600};
const int kVarnetV10Figure22[] = {2600, 600, 2600, 700, 2900, 700, 2900, 600};
const int kVarnetV10Figure23[] = {2900, 800, 2900, 900, 2600, 900, 2600, 800};
const int kVarnetV10Figure24[] = {2600, 1000, 2600, 1100, 2900, 1100, 2900, 1000};
const int kVarnetV10Figure25[] = {2600, 1200, 2600, 1300, 2900, 1300, 2900, 1200};
const int kVarnetV10Figure26[] = {2600, 1400, 2600, 1500, 2900, 1500, 2900, 1400};
const int kVarnetV10Figure27[] = {1100, 1400, 1100, 1500, 1400, 1500, 1400, 1400};
const int kVarnetV10Figure28[] = {1100, 1200, 1100, 1300, 1400, 1300, 1400, 1200};
const int kVarnetV10Figure29[] = {1100, 1000, 1100, 1100, 1400, 1100, 1400, 1000};
const int kVarnetV10Figure30[] = {1100, 800, 1100, 900, 1400, 900, 1400, 800};
const int kVarnetV10Figure31[] = {1100, 600, 1100, 700, 1400, 700, 1400, 600};
const int kVarnetV10Figure32[] = {1300, -200, 1300, 1100, 2700, 1100, 2700, -200};
const int kVarnetV10Figure33[] = {100, 1000, 100, 1100, 1300, 1100, 1300, 1000};
const int kVarnetV10Figure34[] = {1600, 1100, 1600, 1800, 2400, 1800, 2400, 1100};
const int kVarnetV10Figure35[] = {1600, 1800, 1600, 2600, 2500, 2600, 2500, 1800};
const int kVarnetV10Figure36[] = {-100, 1800, -100, 1900, 1600, 1900, 1600, 1800};
const int kVarnetV10Figure37[] = {600, 1700, 600, 2100, 700, 2100, 700, 1700};
// Not every figure is a rectangle: this one and the next have two points, a single line each, and
// the one after has three. Their entries in the counts table are 2, 2 and 3.
const int kVarnetV10Figure38[] = {2512, 2615, 2200, 2200};
const int kVarnetV10Figure39[] = {2202, 2214, 2317, 2604};
const int kVarnetV10Figure40[] = {1617, 2604, 2019, 2214, 1743, 2592};
const int kVarnetV10Figure41[] = {200, 1200, 0, 1600, 2200, 2300, 2400, 1900};
const int kVarnetV10Figure42[] = {1700, -700, 1700, -300, 2000, -300, 2000, -700};
const int kVarnetV10Figure43[] = {1800, -1100, 1800, -700, 1900, -700, 1900, -1100};
// An octagon, 164 units across in both directions: x runs from 2084 to 2248 and y from -464 to
// -300. Its sixteen numbers make eight points.
const int kVarnetV10Figure44[] = {2200, -464, 2248, -416, 2248, -348, 2200, -300, 2132, -300, 2084, -348, 2084, -416, 2132, -464};
const int kVarnetV10Figure45[] = {1200, -1000, 1200, -400, 1500, -400, 1500, -1000};
const int kVarnetV10Figure46[] = {1368, -664, 1416, -616, 1416, -548, 1368, -500, 1300, -500, 1252, -548, 1252, -616, 1300, -664};
const int kVarnetV10Figure47[] = {1300, -800, 1300, -700, 1600, -700, 1600, -800};
// A square of 200 units with one corner at the symbol origin, which is the spot Draw puts on the
// solved position. All three kerb machine tables end with this same figure.
const int kVarnetV10Figure48[] = {200, 0, 200, 200, 0, 200, 0, 0};
// The position in this list is the figure's index, and the same index picks its count, its fill
// and its name. Smaller figures come after the larger one they lie in, as 5 to 9 do inside 4; keep
// that order where later figures are to paint over earlier ones.
const int* const kVarnetV10Points[] = {kVarnetV10Figure0, kVarnetV10Figure1, kVarnetV10Figure2, kVarnetV10Figure3, kVarnetV10Figure4, kVarnetV10Figure5, kVarnetV10Figure6, kVarnetV10Figure7, kVarnetV10Figure8, kVarnetV10Figure9, kVarnetV10Figure10, kVarnetV10Figure11, kVarnetV10Figure12, kVarnetV10Figure13, kVarnetV10Figure14, kVarnetV10Figure15, kVarnetV10Figure16, kVarnetV10Figure17, kVarnetV10Figure18, kVarnetV10Figure19, kVarnetV10Figure20, kVarnetV10Figure21, kVarnetV10Figure22, kVarnetV10Figure23, kVarnetV10Figure24, kVarnetV10Figure25, kVarnetV10Figure26, kVarnetV10Figure27, kVarnetV10Figure28, kVarnetV10Figure29, kVarnetV10Figure30, kVarnetV10Figure31, kVarnetV10Figure32, kVarnetV10Figure33, kVarnetV10Figure34, kVarnetV10Figure35, kVarnetV10Figure36, kVarnetV10Figure37, kVarnetV10Figure38, kVarnetV10Figure39, kVarnetV10Figure40, kVarnetV10Figure41, kVarnetV10Figure42, kVarnetV10Figure43, kVarnetV10Figure44, kVarnetV10Figure45, kVarnetV10Figure46, kVarnetV10Figure47, kVarnetV10Figure48};
// Counts are points, not numbers: figure 44 has sixteen integers and the count 8. The figures are
// passed as bare pointers, so a count that is too large would read past the end of its array.
const int kVarnetV10Counts[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 3, 4, 4, 4, 8, 4, 8, 4, 4};
// One fill number for each figure, in the same order as the points. Inserting a figure in the
// middle means inserting here and in the counts at the same index, or every later figure takes its
// neighbour's values.
const int kVarnetV10Fills[] = {0, 0, 0, 10, 0, 1, 1, 1, 1, 1, 10, 0, 10, 1, 1, 1, 0, 1, 1, 0, 0, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 10, 10, 10, 10, 10, 1, 1, 10, 10, 10, 10, 10, 10, 10, 10, 9};

const int kBrenmarkSF5Figure0[] = {3100, 300, 3100, 2800, 1100, 2800, 1100, 300};
const int kBrenmarkSF5Figure1[] = {1100, 2200, 1100, 3000, 100, 3000, 100, 2200};
const int kBrenmarkSF5Figure2[] = {3100, -800, 3100, 300, 2600, 300, 2600, -800};
const int kBrenmarkSF5Figure3[] = {1600, -800, 1600, 300, 1100, 300, 1100, -800};
const int kBrenmarkSF5Figure4[] = {800, 0, 800, 1400, 0, 1400, 0, 0};
const int kBrenmarkSF5Figure5[] = {1600, 3700, 1600, 4800, 1100, 4800, 1100, 3700};
const int kBrenmarkSF5Figure6[] = {1600, 2800, 1600, 3700, 1100, 3700, 1100, 2800};
const int kBrenmarkSF5Figure7[] = {2600, -900, 2600, 300, 1600, 300, 1600, -900};
const int kBrenmarkSF5Figure8[] = {1500, 4600, 1500, 4700, 1200, 4700, 1200, 4600};
const int kBrenmarkSF5Figure9[] = {1500, 4400, 1500, 4500, 1200, 4500, 1200, 4400};
const int kBrenmarkSF5Figure10[] = {1500, 4200, 1500, 4300, 1200, 4300, 1200, 4200};
const int kBrenmarkSF5Figure11[] = {1500, 4000, 1500, 4100, 1200, 4100, 1200, 4000};
const int kBrenmarkSF5Figure12[] = {2700, -1100, 2700, -900, 1500, -900, 1500, -1100};
const int kBrenmarkSF5Figure13[] = {3100, 300, 3100, 2600, 1800, 2600, 1800, 300};
const int kBrenmarkSF5Figure14[] = {1900, 2236, 1852, 2284, 1852, 2352, 1900, 2400, 1968, 2400, 2016, 2352, 2016, 2284, 1968, 2236};
const int kBrenmarkSF5Figure15[] = {2600, -100, 2600, 300, 1600, 300, 1600, -100};
// A rectangle with one corner cut off, from (1500, 800) to (1300, 600), which gives it five points
// and the count 5.
const int kBrenmarkSF5Figure16[] = {1800, 300, 1800, 800, 1500, 800, 1300, 600, 1300, 300};
const int kBrenmarkSF5Figure17[] = {1448, 384, 1400, 432, 1400, 500, 1448, 548, 1516, 548, 1564, 500, 1564, 432, 1516, 384};
const int kBrenmarkSF5Figure18[] = {3000, -700, 3000, -600, 2700, -600, 2700, -700};
const int kBrenmarkSF5Figure19[] = {3000, -500, 3000, -400, 2700, -400, 2700, -500};
const int kBrenmarkSF5Figure20[] = {3000, -300, 3000, -200, 2700, -200, 2700, -300};
const int kBrenmarkSF5Figure21[] = {3000, -100, 3000, 0, 2700, 0, 2700, -100};
const int kBrenmarkSF5Figure22[] = {3000, 100, 3000, 200, 2700, 200, 2700, 100};
const int kBrenmarkSF5Figure23[] = {1500, -700, 1500, -600, 1200, -600, 1200, -700};
const int kBrenmarkSF5Figure24[] = {1500, 3800, 1500, 3900, 1200, 3900, 1200, 3800};
const int kBrenmarkSF5Figure25[] = {1500, -500, 1500, -400, 1200, -400, 1200, -500};
const int kBrenmarkSF5Figure26[] = {1500, -300, 1500, -200, 1200, -200, 1200, -300};
const int kBrenmarkSF5Figure27[] = {1500, -100, 1500, 0, 1200, 0, 1200, -100};
const int kBrenmarkSF5Figure28[] = {1500, 100, 1500, 200, 1200, 200, 1200, 100};
const int kBrenmarkSF5Figure29[] = {1000, 300, 1000, 400, 200, 400, 200, 300};
const int kBrenmarkSF5Figure30[] = {1100, 300, 1100, 1000, 1000, 1000, 1000, 300};
const int kBrenmarkSF5Figure31[] = {1000, 900, 1000, 1000, 200, 1000, 200, 900};
const int kBrenmarkSF5Figure32[] = {1000, 1400, 1000, 2100, 100, 2100, 100, 1400};
const int kBrenmarkSF5Figure33[] = {500, 1500, 3800, 4300, 3200, 4900, 100, 2100};
const int kBrenmarkSF5Figure34[] = {3200, 3800, 3800, 4300, 3200, 4900, 2600, 4400};
const int kBrenmarkSF5Figure35[] = {200, 0, 200, 200, 0, 200, 0, 0};
const int* const kBrenmarkSF5Points[] = {kBrenmarkSF5Figure0, kBrenmarkSF5Figure1, kBrenmarkSF5Figure2, kBrenmarkSF5Figure3, kBrenmarkSF5Figure4, kBrenmarkSF5Figure5, kBrenmarkSF5Figure6, kBrenmarkSF5Figure7, kBrenmarkSF5Figure8, kBrenmarkSF5Figure9, kBrenmarkSF5Figure10, kBrenmarkSF5Figure11, kBrenmarkSF5Figure12, kBrenmarkSF5Figure13, kBrenmarkSF5Figure14, kBrenmarkSF5Figure15, kBrenmarkSF5Figure16, kBrenmarkSF5Figure17, kBrenmarkSF5Figure18, kBrenmarkSF5Figure19, kBrenmarkSF5Figure20, kBrenmarkSF5Figure21, kBrenmarkSF5Figure22, kBrenmarkSF5Figure23, kBrenmarkSF5Figure24, kBrenmarkSF5Figure25, kBrenmarkSF5Figure26, kBrenmarkSF5Figure27, kBrenmarkSF5Figure28, kBrenmarkSF5Figure29, kBrenmarkSF5Figure30, kBrenmarkSF5Figure31, kBrenmarkSF5Figure32, kBrenmarkSF5Figure33, kBrenmarkSF5Figure34, kBrenmarkSF5Figure35};
// Index 16 is the five-point figure, and 14 and 17 are the octagons with 8; the rest have four
// points.
const int kBrenmarkSF5Counts[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 8, 4, 5, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
const int kBrenmarkSF5Fills[] = {10, 0, 0, 0, 0, 0, 10, 10, 1, 1, 1, 1, 10, 10, 10, 10, 10, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 10, 10, 0, 10, 10, 9};

const int kQuillonQ36Figure0[] = {600, 0, 600, 700, 0, 700, 0, 0};
const int kQuillonQ36Figure1[] = {1000, 200, 1000, 500, 0, 500, 0, 200};
const int kQuillonQ36Figure2[] = {700, 700, 700, 1100, 0, 1100, 0, 700};
const int kQuillonQ36Figure3[] = {1000, 1100, 1000, 1900, 0, 1900, 0, 1100};
const int kQuillonQ36Figure4[] = {500, 1900, 500, 2000, 100, 2000, 100, 1900};
const int kQuillonQ36Figure5[] = {1000, 1900, 1000, 3000, 600, 3000, 600, 1900};
const int kQuillonQ36Figure6[] = {1400, -700, 1400, 300, 1000, 300, 1000, -700};
const int kQuillonQ36Figure7[] = {900, 2800, 900, 2900, 700, 2900, 700, 2800};
const int kQuillonQ36Figure8[] = {900, 2600, 900, 2700, 700, 2700, 700, 2600};
const int kQuillonQ36Figure9[] = {900, 2400, 900, 2500, 700, 2500, 700, 2400};
const int kQuillonQ36Figure10[] = {900, 2200, 900, 2300, 700, 2300, 700, 2200};
const int kQuillonQ36Figure11[] = {900, 2000, 900, 2100, 700, 2100, 700, 2000};
const int kQuillonQ36Figure12[] = {1300, 200, 1300, 300, 1100, 300, 1100, 200};
const int kQuillonQ36Figure13[] = {1300, 0, 1300, 100, 1100, 100, 1100, 0};
const int kQuillonQ36Figure14[] = {1300, -200, 1300, -100, 1100, -100, 1100, -200};
const int kQuillonQ36Figure15[] = {1300, -400, 1300, -300, 1100, -300, 1100, -400};
const int kQuillonQ36Figure16[] = {1300, -600, 1300, -500, 1100, -500, 1100, -600};
const int kQuillonQ36Figure17[] = {3100, 0, 3100, 1900, 1000, 1900, 1000, 0};
const int kQuillonQ36Figure18[] = {3100, 1900, 3100, 2800, 2700, 2800, 2700, 1900};
const int kQuillonQ36Figure19[] = {3000, 2600, 3000, 2700, 2800, 2700, 2800, 2600};
const int kQuillonQ36Figure20[] = {3000, 2400, 3000, 2500, 2800, 2500, 2800, 2400};
const int kQuillonQ36Figure21[] = {3000, 2200, 3000, 2300, 2800, 2300, 2800, 2200};
const int kQuillonQ36Figure22[] = {3000, 2000, 3000, 2100, 2800, 2100, 2800, 2000};
const int kQuillonQ36Figure23[] = {2800, -500, 2800, 0, 2400, 0, 2400, -500};
const int kQuillonQ36Figure24[] = {3000, 1200, 3000, 1900, 2300, 1900, 2300, 1200};
const int kQuillonQ36Figure25[] = {2900, 1300, 2900, 1500, 2400, 1500, 2400, 1300};
const int kQuillonQ36Figure26[] = {2900, 1700, 2900, 1800, 2700, 1800, 2700, 1700};
// Six points make an L shape: the box from (2600, 0) to (3100, 1200) without its part left of 2900
// and below 500. Part of that gap is taken by the next figure, so moving one means moving both.
const int kQuillonQ36Figure27[] = {2900, 500, 2900, 0, 3100, 0, 3100, 1200, 2600, 1200, 2600, 500};
const int kQuillonQ36Figure28[] = {2900, 0, 2900, 500, 2700, 500, 2700, 0};
const int kQuillonQ36Figure29[] = {2800, -500, 2800, -400, 2500, -400, 2500, 0, 2400, 0, 2400, -500};
const int kQuillonQ36Figure30[] = {2400, 0, 2400, 100, 1100, 100, 1100, 400, 1000, 400, 1000, 0};
const int kQuillonQ36Figure31[] = {3000, 800, 3000, 1100, 2700, 1100, 2700, 800};
const int kQuillonQ36Figure32[] = {2748, 984, 2700, 1032, 2700, 1100, 2748, 1148, 2816, 1148, 2864, 1100, 2864, 1032, 2816, 984};
const int kQuillonQ36Figure33[] = {1600, 400, 1600, 500, 1000, 500, 1000, 400};
const int kQuillonQ36Figure34[] = {2600, 1000, 2600, 1200, 1800, 1200, 1800, 1000};
const int kQuillonQ36Figure35[] = {2600, 700, 2600, 1000, 1800, 1000, 1800, 700};
const int kQuillonQ36Figure36[] = {2600, 400, 2600, 700, 1800, 700, 1800, 400};
const int kQuillonQ36Figure37[] = {2688, 249, 2505, 396};
const int kQuillonQ36Figure38[] = {500, 600, 2400, 3600, 1800, 3900, -100, 900};
const int kQuillonQ36Figure39[] = {3100, -400, 3100, -100, 2800, -100, 2800, -400};
const int kQuillonQ36Figure40[] = {2900, -400, 2900, -100};
const int kQuillonQ36Figure41[] = {3000, -400, 3000, -100};
const int kQuillonQ36Figure42[] = {600, 1000, 2200, 3500, 1800, 3700, 200, 1200};
const int kQuillonQ36Figure43[] = {1800, 1600, 1800, 1900, 1400, 1900, 1200, 1600};
const int kQuillonQ36Figure44[] = {2300, 1200, 2300, 1900, 1800, 1900, 1800, 1200};
const int kQuillonQ36Figure45[] = {1800, 400, 1800, 1600, 1600, 1600, 1600, 400};
const int kQuillonQ36Figure46[] = {1798, 3694, 1800, 3900};
const int kQuillonQ36Figure47[] = {2200, 3500, 2400, 3600};
// A figure of a single point. Its count is 1, the smallest in these tables, so code that walks the
// figures can't assume two points or more.
const int kQuillonQ36Figure48[] = {201, 1213};
const int kQuillonQ36Figure49[] = {500, 600, 738, 975, 153, 1299, -100, 900};
const int kQuillonQ36Figure50[] = {200, 0, 200, 200, 0, 200, 0, 0};
const int* const kQuillonQ36Points[] = {kQuillonQ36Figure0, kQuillonQ36Figure1, kQuillonQ36Figure2, kQuillonQ36Figure3, kQuillonQ36Figure4, kQuillonQ36Figure5, kQuillonQ36Figure6, kQuillonQ36Figure7, kQuillonQ36Figure8, kQuillonQ36Figure9, kQuillonQ36Figure10, kQuillonQ36Figure11, kQuillonQ36Figure12, kQuillonQ36Figure13, kQuillonQ36Figure14, kQuillonQ36Figure15, kQuillonQ36Figure16, kQuillonQ36Figure17, kQuillonQ36Figure18, kQuillonQ36Figure19, kQuillonQ36Figure20, kQuillonQ36Figure21, kQuillonQ36Figure22, kQuillonQ36Figure23, kQuillonQ36Figure24, kQuillonQ36Figure25, kQuillonQ36Figure26, kQuillonQ36Figure27, kQuillonQ36Figure28, kQuillonQ36Figure29, kQuillonQ36Figure30, kQuillonQ36Figure31, kQuillonQ36Figure32, kQuillonQ36Figure33, kQuillonQ36Figure34, kQuillonQ36Figure35, kQuillonQ36Figure36, kQuillonQ36Figure37, kQuillonQ36Figure38, kQuillonQ36Figure39, kQuillonQ36Figure40, kQuillonQ36Figure41, kQuillonQ36Figure42, kQuillonQ36Figure43, kQuillonQ36Figure44, kQuillonQ36Figure45, kQuillonQ36Figure46, kQuillonQ36Figure47, kQuillonQ36Figure48, kQuillonQ36Figure49, kQuillonQ36Figure50};
const int kQuillonQ36Counts[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 6, 4, 6, 6, 4, 8, 4, 4, 4, 4, 2, 4, 4, 2, 2, 4, 4, 4, 4, 2, 2, 1, 4, 4};
const int kQuillonQ36Fills[] = {10, 0, 10, 10, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 0, 1, 1, 1, 1, 10, 10, 0, 10, 10, 10, 0, 0, 10, 0, 0, 10, 10, 10, 0, 10, 10, 0, 0, 0, 10, 10, 10, 18, 18, 18, 10, 9};

// The body reaches from -100 to 3300 in x and from 0 to 4700 in y. The tow arms' outer edges are
// at x = 0 and x = 3200. kBodyLeft, kBodyRight and kBodyLength repeat these limits for the
// footprint and must change with the figures.
const int kPaverBodyFigure0[] = {3100, 400, 3100, 2400, 100, 2400, 100, 400};
const int kPaverBodyFigure1[] = {3300, 2400, 3300, 4500, -100, 4500, -100, 2400};
const int kPaverBodyFigure2[] = {100, 0, 100, 2400, 0, 2500, 0, 0};
const int kPaverBodyFigure3[] = {3200, 0, 3200, 2500, 3100, 2400, 3100, 0};
const int kPaverBodyFigure4[] = {1000, 2400, 1000, 4600, -100, 4600, -100, 2400};
const int kPaverBodyFigure5[] = {3300, 2400, 3300, 4600, 2200, 4600, 2200, 2400};
const int kPaverBodyFigure6[] = {1900, 1900, 1900, 2300, 1300, 2300, 1300, 1900};
const int kPaverBodyFigure7[] = {1200, 1300, 1200, 1700, 200, 1700, 200, 1300};
const int kPaverBodyFigure8[] = {3000, 1300, 3000, 1700, 2000, 1700, 2000, 1300};
const int kPaverBodyFigure9[] = {3100, 200, 3100, 300, 100, 300, 100, 200};
const int kPaverBodyFigure10[] = {900, 4600, 900, 4700, 100, 4700, 100, 4600};
const int kPaverBodyFigure11[] = {3100, 4600, 3100, 4700, 2300, 4700, 2300, 4600};
const int kPaverBodyFigure12[] = {1548, 1984, 1500, 2032, 1500, 2100, 1548, 2148, 1616, 2148, 1664, 2100, 1664, 2032, 1616, 1984};
const int kPaverBodyFigure13[] = {300, 1000, 700, 1000, 1100, 1000, 1100, 1200, 900, 1200, 800, 1300, 800, 1500, 600, 1500, 600, 1300, 500, 1200, 300, 1200};
// The mirror image of the figure before it about x = 1600, so 1100 becomes 2100 and 300 becomes
// 2900. It has ten points against eleven because the other one carries an extra point, (700,
// 1000), in the middle of a straight edge.
const int kPaverBodyFigure14[] = {2100, 1000, 2100, 1200, 2300, 1200, 2400, 1300, 2400, 1500, 2600, 1500, 2600, 1300, 2700, 1200, 2900, 1200, 2900, 1000};
const int kPaverBodyFigure15[] = {1000, 400, 1000, 800, 400, 800, 400, 400};
const int kPaverBodyFigure16[] = {2800, 400, 2800, 800, 2200, 800, 2200, 400};
const int kPaverBodyFigure17[] = {0, 2500, 0, 4600, -100, 4600, -100, 2400};
const int kPaverBodyFigure18[] = {3300, 2400, 3300, 4600, 3200, 4600, 3200, 2500};
const int kPaverBodyFigure19[] = {1000, 2400, 1000, 2500, 0, 2500, -100, 2400};
const int kPaverBodyFigure20[] = {3300, 2400, 3200, 2500, 2200, 2500, 2200, 2400};
const int* const kPaverBodyPoints[] = {kPaverBodyFigure0, kPaverBodyFigure1, kPaverBodyFigure2, kPaverBodyFigure3, kPaverBodyFigure4, kPaverBodyFigure5, kPaverBodyFigure6, kPaverBodyFigure7, kPaverBodyFigure8, kPaverBodyFigure9, kPaverBodyFigure10, kPaverBodyFigure11, kPaverBodyFigure12, kPaverBodyFigure13, kPaverBodyFigure14, kPaverBodyFigure15, kPaverBodyFigure16, kPaverBodyFigure17, kPaverBodyFigure18, kPaverBodyFigure19, kPaverBodyFigure20};
const int kPaverBodyCounts[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 8, 11, 10, 4, 4, 4, 4, 4, 4};
const int kPaverBodyFills[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 18, 18, 18, 18};
// One rectangle of 5000 by 800 units. Draw stretches the 5000 over the screed width, and
// kScreedDepth repeats the ratio of the two sides.
const int kScreedFigure0[] = {0, 0, 5000, 0, 5000, 800, 0, 800};
const int* const kScreedPoints[] = {kScreedFigure0};
const int kScreedCounts[] = {4};
const int kScreedFills[] = {0};
// clang-format on

const CNames<49> kVarnetV10Names;
// The sizes must equal the number of figures in the matching table and the count given to the
// symbol's constructor below. Adding a figure changes all of them.
const CNames<36> kBrenmarkSF5Names;
const CNames<51> kQuillonQ36Names;
const CNames<21> kPaverBodyNames;
const CNames<1> kScreedNames;

// Both tests are needed: isfinite rejects NaN and infinity, which would pass a plain comparison
// with kNoValue, and the comparison rejects the marker even where it is a finite number.
bool IsUsable(double value) { return std::isfinite(value) && value != kNoValue; }

// The height is left out on purpose of the test: drawing is in plan, so a point or axis without a
// z can still be used.
bool IsUsable(const C3DCoord& point) { return IsUsable(point.x) && IsUsable(point.y); }

// A length in metres that gives integer coordinates within range.
bool IsDrawableLength(double metres) { return IsUsable(metres) && CIntegerPoint::IsInRange(metres * 10000); }

}  // namespace

// The tables have static storage, so the pointers stay valid for as long as any symbol exists. The
// size 1000 is the number of symbol units that the across vector given to DrawSymbol spans; with
// an axis one metre long, the 200-unit square at the origin is 0.2 m wide.
CVarnetV10Symbol::CVarnetV10Symbol()
    : CTableSymbol(49, kVarnetV10Points, kVarnetV10Counts, kVarnetV10Fills, kVarnetV10Names.m_names, 1000, 300) {}
CBrenmarkSF5Symbol::CBrenmarkSF5Symbol()
    : CTableSymbol(36, kBrenmarkSF5Points, kBrenmarkSF5Counts, kBrenmarkSF5Fills, kBrenmarkSF5Names.m_names, 1000,
                   300) {}
CQuillonQ36Symbol::CQuillonQ36Symbol()
    : CTableSymbol(51, kQuillonQ36Points, kQuillonQ36Counts, kQuillonQ36Fills, kQuillonQ36Names.m_names, 1000, 300) {}
// Here 3200 units span the across vector, which CPaverArtist::Draw makes as long as the tow-arm
// width. With a width of 3.2 m one unit is a millimetre.
CPaverBody::CPaverBody()
    : CTableSymbol(21, kPaverBodyPoints, kPaverBodyCounts, kPaverBodyFills, kPaverBodyNames.m_names, 3200, 4807) {}
CPaverScreed::CPaverScreed()
    : CTableSymbol(1, kScreedPoints, kScreedCounts, kScreedFills, kScreedNames.m_names, 5000, 800) {}

// Never returns null: a model number other than the two named ones gives the Brenmark symbol. The
// kerb artist relies on this when it dereferences its symbol without a test.
std::unique_ptr<CGenericSymbol> CreateKerbMachineSymbol(int model) {
  switch (model) {
    case eQuillonQ36: return std::make_unique<CQuillonQ36Symbol>();
    case eVarnetV10: return std::make_unique<CVarnetV10Symbol>();
    default: return std::make_unique<CBrenmarkSF5Symbol>();
  }
}

// Gives a square of fixed half size round the machine frame's origin, in integer coordinates.
CIntegerRect& CMachineArtist::GetIntegerBounds(CIntegerRect& bounds) {
  // Reset first, so that the early returns leave a default rectangle and not the caller's old one.
  bounds = CIntegerRect{};
  if (!m_pSolution || m_pSolution->m_frames.empty()) return bounds;
  const C3DCoord& origin = m_pSolution->m_frames[C3DSolution::kMachineFrame].m_origin;
  // The range test comes before WorldToInteger because a point outside the integer space has no
  // integer coordinates to centre on.
  if (!IsUsable(origin) || !GetIntegerSpace().ContainsWorldPoint(origin.x, origin.y)) return bounds;
  bounds = CIntegerRect::FromCentre(GetIntegerSpace().WorldToInteger(origin.x, origin.y), kBoundsHalfSize);
  return bounds;
}

bool CMachineArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

// A true result also promises that the solution exists and has at least one frame, and the Draw
// methods dereference GetSolution on the strength of it. On false the origin may already have been
// overwritten, so it must not be used.
bool CMachineArtist::GetDrawableOrigin(C3DCoord& origin) const {
  if (!m_pSolution || m_pSolution->m_frames.empty()) return false;
  origin = m_pSolution->m_frames[C3DSolution::kMachineFrame].m_origin;
  return IsUsable(origin) && GetIntegerSpace().ContainsWorldPoint(origin.x, origin.y);
}

// World metres go to integer coordinates and then to pixels. The caller must have checked
// ContainsWorldPoint for the same point.
CIntegerPoint CMachineArtist::ToScreen(double x, double y) const {
  return GetView().IntegerToScreen(GetIntegerSpace().WorldToInteger(x, y));
}

// Converts a direction or length, not a place, so no origin is subtracted. Metres become integer
// units of 0.1 mm by truncation: (0.5, 0.25) gives (5000, 2500), and a component under 0.1 mm
// gives 0. The result is in float pixels, so short vectors keep their fraction.
std::pair<float, float> CMachineArtist::VectorToScreen(double x, double y) const {
  return GetView().VectorToScreen(
      CIntegerPoint{CIntegerPoint::Truncate(x * 10000), CIntegerPoint::Truncate(y * 10000)});
}

CKerbAndGutterMachineArtist::CKerbAndGutterMachineArtist(CCanvasUnion* canvas, TraceCategory* trace, int model,
                                                         bool mouldOnTheLeft)
    : CMachineArtist(canvas, trace), m_bMouldOnTheLeft(mouldOnTheLeft), m_pSymbol(CreateKerbMachineSymbol(model)) {}

// The keys for the model and the mould side are read once, here; Draw does not look at them again.
// The side key is inverted: a value of zero means the mould is on the left.
CKerbAndGutterMachineArtist::CKerbAndGutterMachineArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CKerbAndGutterMachineArtist(canvas, trace, GetPavingKeys().KerbMachineModel.GetValue(),
                                  !GetPavingKeys().KerbMoldSide.GetValue()) {}

CKerbAndGutterMachineArtist::~CKerbAndGutterMachineArtist() = default;

// The marker has a fixed size in pixels, whatever the scale. For pixel (100, 50) the corners are
// (98, 48) and (102, 52), and the fifth point repeats the first to close the outline.
void CKerbAndGutterMachineArtist::DrawMarker(CDC& dc, const CIntegerPoint& pixel) {
  const CIntegerPoint square[] = {{pixel.x - 2, pixel.y - 2},
                                  {pixel.x + 2, pixel.y - 2},
                                  {pixel.x + 2, pixel.y + 2},
                                  {pixel.x - 2, pixel.y + 2},
                                  {pixel.x - 2, pixel.y - 2}};
  SelectPen(&dc, kMarkerColour, 1);
  DrawPolyline(dc, square, 5);
  RestorePen(&dc);
}

void CKerbAndGutterMachineArtist::Draw(CDC& dc) {
  C3DCoord origin;
  if (!GetDrawableOrigin(origin)) return;
  // Without a calibration nothing is drawn, not even the plain marker, and the warning is written
  // again at each draw.
  if (!m_pCalibration) {
    WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                       "Being asked to draw machine icon without valid measure up calibration...ignoring");
    return;
  }
  const C3DSolution& solution = *GetSolution();
  const CMachineFrame& frame = solution.m_frames[C3DSolution::kMachineFrame];
  // The symbol hangs on this solved point and not on the frame's origin, so the range test made by
  // GetDrawableOrigin does not cover it and it gets its own.
  const C3DCoord& position = solution.m_points[0];
  if (!IsUsable(position) || !GetIntegerSpace().ContainsWorldPoint(position.x, position.y)) return;
  const CIntegerPoint p0 = ToScreen(position.x, position.y);
  // With the symbol turned off, one marker stands for the machine. This comes before the axis
  // test, so it works for a solution that has a position but no direction; the control points are
  // left out.
  if (!GetDrawSymbol()) {
    DrawMarker(dc, p0);
    return;
  }
  // An axis without a value would be multiplied by 10000 and truncated to an integer in
  // VectorToScreen, so it has to be stopped here.
  if (!IsUsable(frame.m_xAxis) || !IsUsable(frame.m_yAxis)) return;
  auto [ax, ay] = VectorToScreen(frame.m_xAxis.x, frame.m_xAxis.y);
  const auto [bx, by] = VectorToScreen(frame.m_yAxis.x, frame.m_yAxis.y);
  // The tables show the machine with its mould on one side; reversing only the across vector
  // mirrors it for the other. With p0.x = 400 and ax = 20, a symbol point at x = 500 moves from
  // pixel 410 to pixel 390, while its y part stays as it was.
  if (m_bMouldOnTheLeft) {
    ax = -ax;
    ay = -ay;
  }
  // A symbol point (x, y) lands at p0 + (x A + y B) / 1000.
  DrawSymbol(dc, *m_pSymbol, p0.x, p0.y, ax, ay, -bx, -by);

  // The control points ahead of and behind the calibration's reference point, through the frame.
  const C3DCoord& c = m_pCalibration->m_moldExit;
  const CPavingKeys& keys = GetPavingKeys();
  // These keys are read at each draw, so a changed offset shows the next time. Both offsets are
  // added as they stand: a control point behind the reference point needs a negative value.
  for (double along : {keys.CurrentFrontSteering.ControlPointOffset.GetValue(),
                       keys.CurrentRearSteering.ControlPointOffset.GetValue()}) {
    const double y = c.y + along;
    // Frame coordinates become world ones as origin + x X + y Y + z Z. With the origin at (100,
    // 200), X = (1, 0), Y = (0, 1), a reference point (2, 1, 0) and an offset of 3, the control
    // point is at (102, 204). A z axis without a value adds nothing, which equals an upright one,
    // whose plan components are zero.
    const double wx = frame.m_origin.x + c.x * frame.m_xAxis.x + y * frame.m_yAxis.x +
                      (IsUsable(frame.m_zAxis) ? c.z * frame.m_zAxis.x : 0);
    const double wy = frame.m_origin.y + c.x * frame.m_xAxis.y + y * frame.m_yAxis.y +
                      (IsUsable(frame.m_zAxis) ? c.z * frame.m_zAxis.y : 0);
    // The calibration point and the offsets have not been tested before, so the sum is. One bad
    // offset drops only its own marker.
    if (IsUsable(wx) && IsUsable(wy) && GetIntegerSpace().ContainsWorldPoint(wx, wy)) DrawMarker(dc, ToScreen(wx, wy));
  }
}

namespace {

// Where the paver's symbols go: the selected mast's screed end, the screed's across direction
// (u, pointing from that end over the screed) and the frame's along direction (w), the body's
// origin at the outer edge of the tow arm, the tow-arm span and the screed width, in world metres.
struct SPaverPlacement {
  C3DCoord point;
  double ux = 0, uy = 0, wx = 0, wy = 0, ox = 0, oy = 0, W = 0, S = 0;
};

// Two kinds of failure, because Draw treats them differently: eNoPaver is passed over in silence,
// while eInvalidDimensions points at settings and is traced.
enum class EPlacement { ePlaced, eNoPaver, eInvalidDimensions };

// Works out the placement from the selected mast's frame, its solved point and the keys. The
// output is written only after every test has passed, so on a failure it keeps the values the
// caller gave it.
EPlacement PlacePaver(const C3DSolution& solution, SPaverPlacement& placed) {
  const CPavingKeys& keys = GetPavingKeys();
  const int mast = keys.PaverMastSelected.GetValue();
  // 1 selects the left mast and 2 the right; any other value means there is no paver to place.
  if (mast != 1 && mast != 2) return EPlacement::eNoPaver;
  const size_t frameIndex = mast == 1 ? C3DSolution::kLeftMastFrame : C3DSolution::kRightMastFrame;
  // Guards the frame lookup below, since a solution may carry fewer frames than the mast needs.
  if (solution.m_frames.size() <= frameIndex) return EPlacement::eNoPaver;
  const CMachineFrame& frame = solution.m_frames[frameIndex];
  const C3DCoord& point = solution.m_points[mast == 1 ? 4 : 6];
  const CPavingKeys::CMastKeys& mastKeys = mast == 1 ? keys.PaverLeftMast : keys.PaverRightMast;
  // How far the body's origin lies inward from the mast's point. With 0.3 m to the tow arm and 0.2
  // m to the side plate it is 0.5 m. The sum may be zero or negative; only the tow-arm width must
  // be above zero.
  const double s = mastKeys.MastCentreInToOuterEdgeOfTowArm.GetValue() + mastKeys.MastCentreInFromSidePlate.GetValue();
  const double W = keys.PaverDistanceBetweenOuterEdgesOfTowArms.GetValue();
  const double S = keys.PaverScreedWidth.GetValue();
  // Dimensions without a value, or a tow-arm width of nothing, would scale the body without
  // bound or give pixel coordinates past the integer range: nothing is drawn until they are set.
  if (!(IsDrawableLength(W) && W > 0 && IsDrawableLength(S) && IsDrawableLength(s)))
    return EPlacement::eInvalidDimensions;
  // Tested after the dimensions, so unusable settings are reported even while the mast has no
  // solved position.
  if (!IsUsable(point) || !IsUsable(frame.m_xAxis) || !IsUsable(frame.m_yAxis)) return EPlacement::eNoPaver;
  // Makes u point from the selected end over the screed on either side. With the x axis (1, 0) and
  // a 5 m screed, a left mast at x = 0 covers 0 to 5, and a right mast at x = 5 has u = (-1, 0)
  // and covers 5 to 0, the same ground.
  const double sign = mast == 1 ? 1 : -1;
  placed.point = point;
  placed.ux = sign * frame.m_xAxis.x;
  placed.uy = sign * frame.m_xAxis.y;
  placed.wx = frame.m_yAxis.x;
  placed.wy = frame.m_yAxis.y;
  placed.ox = point.x + s * placed.ux;
  placed.oy = point.y + s * placed.uy;
  placed.W = W;
  placed.S = S;
  return EPlacement::ePlaced;
}

// The body symbol's extent in its own units (a tow-arm span is 3200 of them), and the screed's
// depth in the span's units.
constexpr double kBodyLeft = -100.0 / 3200, kBodyRight = 3300.0 / 3200, kBodyLength = 4700.0 / 3200;
// This is 0.16, and it is multiplied by the tow-arm width, not the screed width: with a width of 3
// m the depth is 0.48 m however wide the screed is.
constexpr double kScreedDepth = 800.0 / 5000;

}  // namespace

// Gives eight corners in world metres, four of the body and then four of the screed, or false and
// an empty list when the paver can't be placed. The size is the true one, without the enlargement
// Draw applies at small scales.
bool GetPaverFootprint(const C3DSolution& solution, std::vector<std::pair<double, double>>& corners) {
  corners.clear();
  SPaverPlacement at;
  if (PlacePaver(solution, at) != EPlacement::ePlaced) return false;
  // The corners come in pairs, both ends of one side and then both ends of the other, which suits
  // finding an extent but is not an order for walking round the outline. With a tow-arm width of
  // 3.2 m they span -0.1 to 3.3 m across and 4.7 m along.
  for (const double across : {kBodyLeft, kBodyRight})
    for (const double along : {0.0, kBodyLength})
      corners.emplace_back(at.ox + at.W * (across * at.ux + along * at.wx),
                           at.oy + at.W * (across * at.uy + along * at.wy));
  // The screed starts at the mast's point itself, while the body above starts at the shifted
  // origin.
  for (const double across : {0.0, at.S})
    for (const double along : {0.0, kScreedDepth * at.W})
      corners.emplace_back(at.point.x + across * at.ux + along * at.wx, at.point.y + across * at.uy + along * at.wy);
  return true;
}

void CPaverArtist::Draw(CDC& dc) {
  C3DCoord origin;
  if (!GetDrawableOrigin(origin)) return;
  const C3DSolution& solution = *GetSolution();
  SPaverPlacement at;
  const EPlacement placement = PlacePaver(solution, at);
  if (placement == EPlacement::eInvalidDimensions) {
    // The flag limits the warning to the first of a run of draws with bad dimensions, since
    // drawing repeats often.
    if (!m_bInvalidDimensions)
      WriteCategoryTrace(GetTraceCategory(), eTraceWarning,
                         "Paver not drawn: the tow-arm width, screed width or mast offsets have no usable value");
    m_bInvalidDimensions = true;
    return;
  }
  // Any other outcome ends the run, a missing paver included, so dimensions that go bad again are
  // reported again.
  m_bInvalidDimensions = false;
  if (placement != EPlacement::ePlaced) return;
  const C3DCoord& point = at.point;
  const double ux = at.ux, uy = at.uy, wx = at.wx, wy = at.wy, ox = at.ox, oy = at.oy, W = at.W, S = at.S;
  // Both points go through ToScreen below, and the body's origin may be out of range while the
  // mast's point is within it.
  if (!GetIntegerSpace().ContainsWorldPoint(point.x, point.y) || !GetIntegerSpace().ContainsWorldPoint(ox, oy)) return;

  // Both vectors have the length of the tow-arm width, so the body keeps its proportions in both
  // directions.
  const auto [ax, ay] = VectorToScreen(W * ux, W * uy);
  const auto [bx, by] = VectorToScreen(W * wx, W * wy);
  const float width = std::hypot(ax, ay);
  // Written as a negation so that NaN is turned away along with zero; the next line divides by
  // this width.
  if (!(width > 0)) return;
  // Keeps the paver visible when zoomed out. A body half the minimum width gets k = 2, and one at
  // or over the minimum stays at true size.
  const float k = width < kMinimumBodyPixels ? kMinimumBodyPixels / width : 1.0f;

  const CIntegerPoint body = ToScreen(ox, oy);
  DrawSymbol(dc, m_body, body.x, body.y, k * ax, k * ay, -k * bx, -k * by);
  const CIntegerPoint p = ToScreen(point.x, point.y);
  // Across, the screed follows its own width: one twice as wide as the tow arms gets a vector
  // twice as long as the body's. Along, it shares the body's vector. The same k goes on both
  // symbols, so they grow together, each from its own unscaled anchor.
  const auto [sx, sy] = VectorToScreen(S * ux, S * uy);
  DrawSymbol(dc, m_screed, p.x, p.y, k * sx, k * sy, -k * bx, -k * by);

  // The mast marker: a square of the screed's depth over two, in the body's proportions.
  const double d = 0.5 * 800 * W / 4807;
  const auto [dux, duy] = VectorToScreen(d * ux, d * uy);
  const auto [dwx, dwy] = VectorToScreen(d * wx, d * wy);
  // The mast's point is a corner of the square, not its centre. The offsets are enlarged by k
  // before the casts cut them to whole pixels, so the marker keeps pace with the symbols.
  const CIntegerPoint marker[] = {
      p,
      {static_cast<int32_t>(p.x + k * dux), static_cast<int32_t>(p.y + k * duy)},
      {static_cast<int32_t>(p.x + k * (dux + dwx)), static_cast<int32_t>(p.y + k * (duy + dwy))},
      {static_cast<int32_t>(p.x + k * dwx), static_cast<int32_t>(p.y + k * dwy)},
  };
  SelectPenAndBrush(dc, kMastMarkerColour, kMastMarkerColour, 1);
  DrawPolygon(dc, marker, 4);
  RestorePenAndBrush(dc);
}

}  // namespace kavren

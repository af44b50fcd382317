/*
 * Holds the outlines of the plan-view machine symbols as point lists and has the base artist paint
 * them. A constructor passes the base a symbol width and a minimum scale, then adds its lists, and
 * the order of those calls fixes the slot numbers. DrawSymbol later paints the slots by number and
 * places the base's markers between or after them, so a later call covers an earlier one where
 * they overlap. Reordering templates therefore means changing the matching DrawSymbol, and a
 * change in the number of dozer templates also shifts the wheel tractor's slots.
 */
#include "Kelvor/views/PlanViewMachineArtists.h"

#include <iterator>

#include "SharedLib/trace/Trace.h"

namespace {

using P = CIntegerPoint;

// Templates in template units, x to the right, y forward, origin at the blade centre.
constexpr P kDozerFixedA[] = {{0, -5},  {-3, -5}, {-3, -3}, {-4, -3}, {-4, -1}, {-4, -13}, {-3, -13}, {-3, -13},
                              {3, -13}, {3, -13}, {4, -13}, {4, -1},  {4, -3},  {3, -3},   {3, -5}};
// Two boxes in one path: a wide one from y = -14 to -9 and a narrower one from y = -9 to -2,
// joined at the revisited point (3, -9). The path does not end on its first point, while others
// such as kCompactorA do, so code that walks these lists must not take the last point for a repeat
// of the first.
constexpr P kDozerFixedB[] = {{3, -9}, {3, -14}, {-3, -14}, {-3, -9}, {3, -9}, {2, -9}, {2, -2}, {-2, -2}, {-2, -9}};
// Starts with a trip from (0, -6) to (0, -1) and back, a single central stroke towards the blade
// that encloses no area. The fixed-blade list instead reaches y = -1 at both sides, x = -4 and x =
// 4.
constexpr P kDozerAngleA[] = {{0, -6},   {0, -1},  {0, -6},  {-3, -6}, {-3, -4}, {-4, -4}, {-4, -15}, {-3, -15},
                              {-3, -15}, {3, -15}, {3, -15}, {4, -15}, {4, -4},  {3, -4},  {3, -6}};
// The front edge stops at y = -3, which leaves the last two units of the central stroke in
// kDozerAngleA, y = -3 to -1, uncovered when this polygon is painted over it.
constexpr P kDozerAngleB[] = {{3, -10}, {3, -16}, {-3, -16}, {-3, -10}, {3, -10},
                              {2, -10}, {2, -3},  {-2, -3},  {-2, -10}};
// One path that visits four blocks, a rear pair at y = -27 to -19 and a front pair at y = -12 to
// -4, both between x = 4 and x = 8 on either side. The strokes that link the blocks lie within x =
// -4 to 4, where the body polygon painted afterwards covers them.
constexpr P kWheelTractorA[] = {{-4, -19}, {-8, -19}, {-8, -27}, {-4, -27}, {-4, -19}, {8, -19}, {8, -27},
                                {4, -27},  {4, -19},  {-4, -12}, {-8, -12}, {-8, -4},  {-4, -4}, {-4, -12},
                                {4, -12},  {8, -12},  {8, -4},   {4, -4},   {4, -12}};
// The ends at y = -1 are two arms, x = -4 to -3 and x = 3 to 4, with the gap between them reaching
// back to y = -7.
constexpr P kWheelTractorFixedB[] = {{-4, -1}, {-4, -12}, {-6, -14}, {-6, -19}, {-4, -19}, {-4, -29},
                                     {4, -29}, {4, -19},  {6, -19},  {6, -14},  {4, -12},  {4, -1},
                                     {3, -1},  {3, -7},   {-3, -7},  {-3, -1}};
// Same body as the fixed-blade list, but with one central arm, x = -1 to 1, running from y = -7 to
// -1.
constexpr P kWheelTractorAngleB[] = {{-1, -1},  {-1, -7},  {-4, -7}, {-4, -12}, {-6, -14}, {-6, -19},
                                     {-4, -19}, {-4, -29}, {4, -29}, {4, -19},  {6, -19},  {6, -14},
                                     {4, -12},  {4, -7},   {1, -7},  {1, -1}};
// Two blocks, one on each side, joined by a line at y = 8 that the path walks out and closes back
// along. kGraderB and kGraderC repeat the shape behind the blade, with their lines at y = -10 and
// y = -16.
constexpr P kGraderA[] = {{-3, 8}, {-3, 11}, {-4, 11}, {-4, 6}, {-3, 6}, {-3, 8},
                          {3, 8},  {3, 6},   {4, 6},   {4, 11}, {3, 11}, {3, 8}};
constexpr P kGraderB[] = {{-3, -10}, {-3, -7}, {-4, -7}, {-4, -12}, {-3, -12}, {-3, -10},
                          {3, -10},  {3, -12}, {4, -12}, {4, -7},   {3, -7},   {3, -10}};
constexpr P kGraderC[] = {{-3, -16}, {-3, -13}, {-4, -13}, {-4, -18}, {-3, -18}, {-3, -16},
                          {3, -16},  {3, -18},  {4, -18},  {4, -13},  {3, -13},  {3, -16}};
// The narrow front part, x = -1 to 1, runs from y = -7 to 11 and so passes over the origin, the
// blade centre. That is why the draw order against the bar matters for this symbol.
constexpr P kGraderD[] = {{-1, 11}, {-1, -7}, {-2, -7}, {-2, -18}, {2, -18}, {2, -7}, {1, -7}, {1, 11}};
// The path walks the centre line x = 0 between y = 17 and y = -16 twice, once on the way to the
// rear blocks and once on the way back, so the four corner blocks hang together in one closed
// list.
constexpr P kScraperA[] = {{-6, 21}, {-4, 21},  {-4, 19},  {4, 19},   {4, 21},   {6, 21},   {6, 15},   {4, 15},
                           {4, 17},  {0, 17},   {0, -16},  {4, -16},  {4, -14},  {6, -14},  {6, -20},  {4, -20},
                           {4, -18}, {-4, -18}, {-4, -20}, {-6, -20}, {-6, -14}, {-4, -14}, {-4, -16}, {0, -16},
                           {0, 17},  {-4, 17},  {-4, 15},  {-6, 15},  {-6, 21}};
constexpr P kScraperB[] = {{-3, 13}, {-3, 24},  {-2, 26},  {2, 26},  {3, 24},  {3, 13},   {-1, 13}, {-1, 8}, {6, 8},
                           {6, -13}, {-3, -13}, {-3, -24}, {3, -24}, {3, -13}, {-6, -13}, {-6, 8},  {1, 8},  {1, 13}};
constexpr P kTowedScraperA[] = {{-7, -27}, {-7, -30}, {-11, -30}, {-11, -22}, {-7, -22}, {-7, -25}, {0, -25}, {0, 8},
                                {-7, 8},   {-7, 5},   {-11, 5},   {-11, 13},  {-7, 13},  {-7, 10},  {0, 10},  {0, 30},
                                {-6, 30},  {-6, 21},  {-9, 21},   {-9, 43},   {-7, 43},  {-7, 39},  {7, 39},  {7, 43},
                                {9, 43},   {9, 21},   {6, 21},    {6, 30},    {0, 30},   {0, 10},   {7, 10},  {7, 13},
                                {11, 13},  {11, 5},   {7, 5},     {7, 8},     {0, 8},    {0, -25},  {7, -25}, {7, -22},
                                {11, -22}, {11, -30}, {7, -30},   {7, -27}};
constexpr P kTowedScraperB[] = {{-5, -20}, {-5, -35}, {5, -35}, {5, -20}, {-11, -20}, {-11, 3}, {5, 3},  {5, 14},
                                {-2, 14},  {-2, 19},  {7, 19},  {7, 30},  {-5, 30},   {-5, 45}, {5, 45}, {5, 30},
                                {-7, 30},  {-7, 19},  {2, 19},  {2, 14},  {-5, 14},   {-5, 3},  {11, 3}, {11, -20}};
constexpr P kCarryAllScraperA[] = {
    {-1, -13}, {-5, -13}, {-5, -17}, {-7, -17}, {-7, -13}, {-11, -13}, {-11, -23}, {-7, -23}, {-7, -19},
    {-5, -19}, {-5, -23}, {-1, -23}, {-1, -19}, {1, -19},  {1, -23},   {5, -23},   {5, -19},  {7, -19},
    {7, -23},  {11, -23}, {11, -13}, {7, -13},  {7, -17},  {5, -17},   {5, -13},   {1, -13},  {1, -17},
    {-1, -17}, {-1, -13}, {0, 17},   {-9, 17},  {-9, 40},  {-7, 40},   {-7, 37},   {-4, 37},  {-4, 17},
    {4, 17},   {4, 37},   {7, 37},   {7, 40},   {9, 40},   {9, 17},    {0, 17}};
constexpr P kCarryAllScraperB[] = {{-7, 3},  {-11, 3}, {-11, -13}, {11, -13}, {11, 3},  {-7, 3},  {-2, 8}, {-2, 3},
                                   {7, 3},   {2, 8},   {2, 3},     {2, 15},   {-7, 15}, {-7, 26}, {5, 26}, {5, 42},
                                   {-5, 42}, {-5, 26}, {7, 26},    {7, 15},   {-2, 15}, {-2, 3}};
constexpr P kWheelLoaderA[] = {{-3, -11}, {-3, -9},  {-6, -9},  {-6, -16}, {-3, -16}, {-3, -13}, {0, -13},
                               {0, -26},  {-3, -26}, {-3, -23}, {-6, -23}, {-6, -30}, {-3, -30}, {-3, -28},
                               {3, -28},  {3, -30},  {6, -30},  {6, -23},  {3, -23},  {3, -26},  {0, -26},
                               {0, -14},  {3, -14},  {3, -16},  {6, -16},  {6, -9},   {3, -9},   {3, -11}};
constexpr P kWheelLoaderB[] = {{-6, -1},  {-6, -6},  {-2, -6},  {-2, -10}, {2, -10}, {2, -6},   {3, -6},
                               {3, -16},  {5, -18},  {5, -23},  {3, -23},  {3, -33}, {-3, -33}, {-3, -23},
                               {-5, -23}, {-5, -18}, {-3, -16}, {-3, -6},  {6, -6},  {6, -1},   {-6, -1}};
constexpr P kCompactorA[] = {{7, -4}, {7, 3}, {-7, 3}, {-7, -4}, {7, -4}};
// Mirror image of kCompactorC about x = 0; change the two together to keep the symbol symmetrical.
constexpr P kCompactorB[] = {{-5, -14}, {-9, -14}, {-9, -22}, {-5, -22}};
constexpr P kCompactorC[] = {{5, -14}, {9, -14}, {9, -22}, {5, -22}};
// Encloses kCompactorA on three sides without covering its middle: the arms lie between x = 8 and
// x = 9 on either side, the cross piece lies behind y = -5, and the front stays open.
constexpr P kCompactorD[] = {{-3, -26}, {3, -26}, {5, -23}, {5, -7}, {9, -7},  {9, 4},   {5, 4},    {8, 2},   {8, -5},
                             {-8, -5},  {-8, 2},  {-5, 4},  {-9, 4}, {-9, -7}, {-5, -7}, {-5, -23}, {-3, -26}};
// Lies wholly inside kCompactorD, so it shows only if it is painted after that one.
constexpr P kCompactorE[] = {{4, -15}, {4, -6}, {-4, -6}, {-4, -15}, {4, -15}};
constexpr P kTruckA[] = {
    {0, -4},    {-30, -14},  {-29, -7},   {-27, -3},   {-23, -1},   {-15, 0},   {-15, 2},    {-13, 2},    {-13, 0},
    {13, 0},    {13, 2},     {15, 2},     {15, 0},     {23, -1},    {27, -3},   {29, -7},    {30, -14},   {0, -4},
    {-30, -80}, {-30, -162}, {-29, -164}, {-28, -165}, {-27, -167}, {27, -167}, {28, -165},  {29, -164},  {30, -162},
    {30, -80},  {-30, -80},  {-27, -90},  {27, -90},   {27, -162},  {25, -164}, {-25, -164}, {-27, -162}, {-27, -90}};
constexpr P kTruckB[] = {{-30, -65}, {-30, -14}, {-28, -8},  {-26, -5},  {-22, -3},  {-18, -2},  {18, -2},
                         {22, -3},   {26, -5},   {28, -8},   {30, -14},  {30, -65},  {28, -59},  {23, -55},
                         {18, -53},  {-18, -53}, {-23, -55}, {-28, -59}, {-30, -65}, {-30, -80}, {-29, -83},
                         {-26, -86}, {-22, -87}, {22, -87},  {26, -86},  {29, -83},  {30, -80},  {30, -65},
                         {28, -59},  {23, -55},  {18, -53},  {-18, -53}, {-23, -55}, {-28, -59}, {-30, -65}};
constexpr P kTruckC[] = {{-28, -90}, {28, -90}, {28, -162}, {26, -164}, {-26, -164}, {-28, -162}, {-28, -90}};
// Lies inside the front part of kTruckB and has to be painted after it.
constexpr P kTruckD[] = {{0, -40},  {-15, -41}, {-24, -42}, {-27, -46}, {-29, -57}, {-25, -53}, {-21, -52}, {-18, -51},
                         {18, -51}, {21, -52},  {25, -53},  {29, -57},  {27, -46},  {24, -42},  {15, -41}};
constexpr P kGenericA[] = {{0, -6}, {-3, -10}, {-1, -10}, {-1, -25}, {1, -25}, {1, -10}, {3, -10}};
constexpr P kRearMillerA[] = {{100, -399}, {100, -55}, {-100, -55}, {-100, -399}};
// Shares the edge y = -55 with kRearMillerA, and kRearMillerD shares y = -399 with it at the other
// end. Moving one of these edges alone opens a gap or an overlap.
constexpr P kRearMillerB[] = {{100, -55}, {100, 45}, {-100, 45}, {-100, -55}};
constexpr P kRearMillerC[] = {{43, -659}, {43, -459}, {-43, -459}, {-43, -659}};
constexpr P kRearMillerD[] = {{100, -456}, {100, -399}, {-100, -399}, {-100, -456}};
constexpr P kFrontMillerA[] = {{98, -187}, {98, 195}, {-95, 195}, {-95, -187}};
// Sits on top of kFrontMillerA, within its y range, and sticks out on the right only, to x = 116
// against 98 for the body.
constexpr P kFrontMillerB[] = {{98, -79}, {98, -42}, {116, -42}, {116, 40}, {98, 40}, {98, 80}, {-95, 80}, {-95, -79}};
constexpr P kFrontMillerC[] = {{57, 196}, {46, 228}, {47, 352}, {-37, 352}, {-38, 228}, {-52, 195}};
constexpr P kFrontMillerD[] = {{98, -224}, {98, -187}, {-95, -187}, {-95, -224}};

// Takes the array by reference so that N is deduced from the list itself. A plain pointer does not
// match and fails to compile, so a wrong count cannot slip through. For kCompactorB the result is
// 4.
template <size_t N>
constexpr int Count(const P (&)[N]) {
  return static_cast<int>(N);
}

// The line goes in as an argument to "%s" and not as the format, so a percent sign in it would be
// printed as it stands.
void LogInitialised(TraceCategory* trace, const char* line) { WriteCategoryTrace(trace, eTraceInfo, "%s", line); }

}  // namespace

// Names the list once and derives the count from the same name, so the two cannot disagree. The
// argument must be the array itself. The arrays have static storage, so their addresses stay valid
// for the life of the program.
#define ADD_TEMPLATE(points) AddTemplate(points, Count(points))

// ---- Dozer and wheel tractor

CPlanViewDozerArtist::CPlanViewDozerArtist(CCanvasUnion* canvas, bool angleBlade, TraceCategory* trace,
                                           const CVehicleArtistConfig& config, uint8_t symbolWidth, double minimumScale)
    : CPlanViewVehicleArtist(canvas, trace, config, symbolWidth, minimumScale), m_bAngleBlade(angleBlade) {
  // Both branches add two lists, so slots 0 and 1 exist for either blade and DrawSymbol needs no
  // test of its own. The blade is settled here for the life of the artist; the map builds a new
  // artist when the setting changes.
  if (angleBlade) {
    ADD_TEMPLATE(kDozerAngleA);
    ADD_TEMPLATE(kDozerAngleB);
  } else {
    ADD_TEMPLATE(kDozerFixedA);
    ADD_TEMPLATE(kDozerFixedB);
  }
}

// Delegates the setup to the protected constructor and only adds the log line. The wheel tractor
// calls the protected one directly, so it does not log itself as a dozer first. A width of 10 at a
// minimum scale of 1.0 gives at least 10 pixels across the blade.
CPlanViewDozerArtist::CPlanViewDozerArtist(CCanvasUnion* canvas, bool angleBlade, TraceCategory* trace,
                                           const CVehicleArtistConfig& config)
    : CPlanViewDozerArtist(canvas, angleBlade, trace, config, 10, 1.0) {
  LogInitialised(trace, angleBlade ? "Plan View Map: Initialized angle-blade dozer symbol"
                                   : "Plan View Map: Initialized fixed-blade dozer symbol");
}

// The black slot goes down first and the yellow one over it. The bar and the markers come last, so
// neither polygon can hide them.
void CPlanViewDozerArtist::DrawSymbol(CDC& dc) {
  DrawSlot(dc, 0, kBlack, kBlack, 3);
  DrawSlot(dc, 1, kBlack, kYellow, 1);
  DrawBar(dc);
  DrawFocus(dc);
  DrawOther(dc);
  DrawTicks(dc);
}

// A width of 16 at a minimum scale of 0.8 gives at least 12.8 pixels across the blade.
CPlanViewWheelTractorArtist::CPlanViewWheelTractorArtist(CCanvasUnion* canvas, bool angleBlade, TraceCategory* trace,
                                                         const CVehicleArtistConfig& config)
    : CPlanViewDozerArtist(canvas, angleBlade, trace, config, 16, 0.8) {
  // The base constructor has already filled slots 0 and 1 with the dozer lists, so this one
  // becomes slot 2 and the body below slot 3.
  ADD_TEMPLATE(kWheelTractorA);
  if (angleBlade)
    ADD_TEMPLATE(kWheelTractorAngleB);
  else
    ADD_TEMPLATE(kWheelTractorFixedB);
  // The doubled word is the line as the program has always written it.
  LogInitialised(trace, angleBlade ? "Plan View Map: Initialized angle-blade wheel tractor symbol symbol"
                                   : "Plan View Map: Initialized fixed-blade wheel tractor symbol symbol");
}

// Starts at slot 2: the inherited dozer polygons stay stored but are not painted. An override is
// needed because the dozer's version would draw slots 0 and 1.
void CPlanViewWheelTractorArtist::DrawSymbol(CDC& dc) {
  DrawSlot(dc, 2, kBlack, kBlack, 1);
  DrawSlot(dc, 3, kBlack, kYellow, 1);
  DrawBar(dc);
  DrawFocus(dc);
  DrawOther(dc);
  DrawTicks(dc);
}

// ---- Grader

CPlanViewGraderArtist::CPlanViewGraderArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                             const CVehicleArtistConfig& config)
    : CPlanViewVehicleArtist(canvas, trace, config, 12, 1.1) {
  // The three block pairs take slots 0 to 2 and the frame slot 3. The loop in DrawSymbol relies on
  // the pairs coming first and standing together.
  ADD_TEMPLATE(kGraderA);
  ADD_TEMPLATE(kGraderB);
  ADD_TEMPLATE(kGraderC);
  ADD_TEMPLATE(kGraderD);
}

void CPlanViewGraderArtist::DrawSymbol(CDC& dc) {
  for (int slot = 0; slot < 3; ++slot) DrawSlot(dc, slot, kBlack, kBlack, 2);
  DrawBar(dc);
  // Painted after the bar, unlike the body of the dozer or scraper, so the frame crosses above the
  // blade. The focus marker follows and stays visible on top.
  DrawSlot(dc, 3, kBlack, kYellow, 1);
  DrawFocus(dc);
  DrawOther(dc);
  DrawTicks(dc);
}

// ---- Scrapers and wheel loader

void CPlanViewTwoPartArtist::DrawSymbol(CDC& dc) {
  // A derived class has to add at least two lists, the one to go underneath first. DrawOther is
  // not called here, so these symbols lack what the dozer and grader draw with it.
  DrawSlot(dc, 0, kBlack, kBlack, 1);
  DrawSlot(dc, 1, kBlack, kYellow, 1);
  DrawBar(dc);
  DrawFocus(dc);
  DrawTicks(dc);
}

// The width of 12 matches the lists, which reach from x = -6 to x = 6.
CPlanViewScraperArtist::CPlanViewScraperArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                               const CVehicleArtistConfig& config)
    : CPlanViewTwoPartArtist(canvas, trace, config, 12, 0.8) {
  ADD_TEMPLATE(kScraperA);
  ADD_TEMPLATE(kScraperB);
  LogInitialised(trace, "Plan View Map: Initialized fixed-blade scraper symbol");
}

// The lists reach from x = -11 to 11, hence 22 units. The minimum scale is lower than the
// scraper's, yet the smallest symbol is of similar size: 22 * 0.5 = 11 pixels against 12 * 0.8 =
// 9.6.
CPlanViewTowedScraperArtist::CPlanViewTowedScraperArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                         const CVehicleArtistConfig& config)
    : CPlanViewTwoPartArtist(canvas, trace, config, 22, 0.5) {
  ADD_TEMPLATE(kTowedScraperA);
  ADD_TEMPLATE(kTowedScraperB);
  LogInitialised(trace, "Plan View Map: Initialized fixed-blade scraper symbol");
}

CPlanViewCarryAllScraperArtist::CPlanViewCarryAllScraperArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                               const CVehicleArtistConfig& config)
    : CPlanViewTwoPartArtist(canvas, trace, config, 22, 0.5) {
  ADD_TEMPLATE(kCarryAllScraperA);
  ADD_TEMPLATE(kCarryAllScraperB);
  LogInitialised(trace, "Plan View Map: Initialized carry all scraper symbol");
}

CPlanViewWheelLoaderArtist::CPlanViewWheelLoaderArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                       const CVehicleArtistConfig& config)
    : CPlanViewTwoPartArtist(canvas, trace, config, 12, 0.8) {
  ADD_TEMPLATE(kWheelLoaderA);
  ADD_TEMPLATE(kWheelLoaderB);
  LogInitialised(trace, "Plan View Map: Initialized wheel loader symbol");
}

// ---- Compactor

CPlanViewCompactorArtist::CPlanViewCompactorArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                   const CVehicleArtistConfig& config)
    : CPlanViewVehicleArtist(canvas, trace, config, 14, 0.8) {
  // Five lists become slots 0 to 4, and DrawSymbol paints slot 4 separately from the others, after
  // the focus marker.
  ADD_TEMPLATE(kCompactorA);
  ADD_TEMPLATE(kCompactorB);
  ADD_TEMPLATE(kCompactorC);
  ADD_TEMPLATE(kCompactorD);
  ADD_TEMPLATE(kCompactorE);
  LogInitialised(trace, "Plan View Map: Initialized compactor symbol");
}

void CPlanViewCompactorArtist::DrawSymbol(CDC& dc) {
  // The setting reaches slots 1 to 4 only. Slot 0 is drawn without the argument, so it looks the
  // same whichever way the setting stands.
  const bool fill = m_config.m_bFillCompactorIcon;
  DrawSlot(dc, 0, kBlack, kBlack, 1);
  DrawSlot(dc, 1, kBlack, kBlack, 1, fill);
  DrawSlot(dc, 2, kBlack, kBlack, 1, fill);
  DrawSlot(dc, 3, kBlack, kYellow, 1, fill);
  DrawFocus(dc);
  // Comes after slot 3, which encloses it, and after the focus marker, which it covers where the
  // two overlap. There is no bar in this symbol.
  DrawSlot(dc, 4, kBlack, kYellow, 1, fill);
  DrawTicks(dc);
}

// ---- Foreman's truck and generic vehicle

CPlanViewForemansTruckArtist::CPlanViewForemansTruckArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                           const CVehicleArtistConfig& config)
    : CPlanViewVehicleArtist(canvas, trace, config, 60, 0.2) {
  ADD_TEMPLATE(kTruckA);
  ADD_TEMPLATE(kTruckB);
  ADD_TEMPLATE(kTruckC);
  ADD_TEMPLATE(kTruckD);
  LogInitialised(trace, "Plan View Map: Initialized foreman's truck symbol");
}

// Draws the focus marker but no bar and no ticks, as the only symbol here without ticks. The grey
// slot must follow slot 1, which lies under it.
void CPlanViewForemansTruckArtist::DrawSymbol(CDC& dc) {
  DrawSlot(dc, 0, kBlack, kBlack, 1);
  DrawSlot(dc, 1, kBlack, kYellow, 1);
  DrawSlot(dc, 2, kBlack, kYellow, 1);
  DrawSlot(dc, 3, kGrey, kGrey, 1);
  DrawFocus(dc);
}

// The width of 40 is far more than the arrow outline itself, which spans only 6 units, x = -3 to
// 3. The arrow thus takes up 6/40 of the blade width.
CPlanViewGenericVehicleArtist::CPlanViewGenericVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                             const CVehicleArtistConfig& config)
    : CPlanViewVehicleArtist(canvas, trace, config, 40, 0.8) {
  ADD_TEMPLATE(kGenericA);
  LogInitialised(trace, "Plan View Map: Initialized generic vehicle symbol");
}

void CPlanViewGenericVehicleArtist::DrawSymbol(CDC& dc) {
  DrawSlot(dc, 0, kBlack, kBlack, 1);
  DrawBar(dc);
  DrawFocus(dc);
  DrawTicks(dc);
}

// ---- Millers

CPlanViewRearConveyorMillerPlanerArtist::CPlanViewRearConveyorMillerPlanerArtist(CCanvasUnion* canvas,
                                                                                 TraceCategory* trace,
                                                                                 const CVehicleArtistConfig& config)
    : CPlanViewVehicleArtist(canvas, trace, config, 200, 0.1) {
  // These lists use a much finer grid than the other machines, 200 units across, so the minimum
  // scale is 0.1 and the smallest symbol is 20 pixels wide.
  ADD_TEMPLATE(kRearMillerA);
  ADD_TEMPLATE(kRearMillerB);
  ADD_TEMPLATE(kRearMillerC);
  ADD_TEMPLATE(kRearMillerD);
  LogInitialised(trace, "Plan View Map: Initialized rear-conveyor Miller Planer symbol");
}

void CPlanViewRearConveyorMillerPlanerArtist::DrawSymbol(CDC& dc) {
  DrawSlot(dc, 0, kBlack, kYellow, 2);
  DrawSlot(dc, 1, kBlack, kBlack, 2);
  DrawSlot(dc, 2, kBlack, kYellow, 2);
  DrawSlot(dc, 3, kBlack, kBlack, 2);
  DrawFocus(dc);
  DrawTicks(dc);
}

CPlanViewMillerPlanerArtist::CPlanViewMillerPlanerArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                         const CVehicleArtistConfig& config)
    : CPlanViewVehicleArtist(canvas, trace, config, 200, 0.1) {
  ADD_TEMPLATE(kFrontMillerA);
  ADD_TEMPLATE(kFrontMillerB);
  ADD_TEMPLATE(kFrontMillerC);
  ADD_TEMPLATE(kFrontMillerD);
  LogInitialised(trace, "Plan View Map: Initialized Miller Planer symbol");
}

void CPlanViewMillerPlanerArtist::DrawSymbol(CDC& dc) {
  DrawSlot(dc, 0, kBlack, kYellow, 2);
  // Has to follow slot 0, because this black patch lies within the length of the yellow body and
  // would otherwise be mostly hidden by it.
  DrawSlot(dc, 1, kBlack, kBlack, 2);
  DrawSlot(dc, 2, kBlack, kBlack, 2);
  DrawSlot(dc, 3, kBlack, kBlack, 2);
  DrawFocus(dc);
  DrawTicks(dc);
}

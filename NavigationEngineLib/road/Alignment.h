#pragma once
// The road alignment engine: plain alignment_ functions over one road design. Lengths metres,
// angles radians, azimuths clockwise from north, points (north, east, elevation); kNoValue
// stands for an absent double and passes through every computation. The road owns its element
// records and template definitions; the caller owns the error record the engine fills. After
// validation a road is read-only; each thread reading it uses its own cursors.

#include <cstdint>
#include <string>
#include <vector>

// Fifteen slots r0..r14; an integer slot keeps its value in the first half and a second integer
// in the second half. Owned names sit beside the slots.
struct ALIGNMENT_RECORD {
  double r[15] = {};
  std::string name;
};

int32_t alignment_SlotInt(const ALIGNMENT_RECORD& record, int slot);
int32_t alignment_SlotSecondInt(const ALIGNMENT_RECORD& record, int slot);
void alignment_SetSlotInts(ALIGNMENT_RECORD& record, int slot, int32_t first, int32_t second);

// Error record owned by the caller: code 1-16 and a text of at most 199 characters.
struct ALIGNMENT_ERROR {
  int32_t code = 0;
  char text[200] = {};
};
void alignment_SetError(ALIGNMENT_ERROR* error, int32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

struct ALIGNMENT_NODE {
  int32_t type;
  ALIGNMENT_RECORD record;
};

struct TEMPLATE_ELEMENT {
  int32_t vertex = 0;
  double horizontal = 0;
  double vertical = 0;
  double slope = 0;
  int32_t superelevated = 0;
  int32_t widening = 0;
  std::string name;
  int32_t code = 0;  // 1 L, 2 R, 3 LC, 4 C, 5 RC, 6 interpolated vertex
};

struct TEMPLATE_DEFINITION {
  std::string name;
  std::vector<TEMPLATE_ELEMENT> elements;
  double outerOffset = 0;
  double referenceSlope;
  double superelevatedWidth = 0;
  uint16_t widenedCount = 0;
  bool sideSlopePresent = false;
  bool sideSlopeDefined = false;
  double cutSlope = 0;
  double fillSlope = 0;
  double ditchWidth = 0;
};

using ALIGNMENT_CALLBACK = void (*)(uint16_t code);

struct ALIGNMENT_ROAD {
  std::string name;  // at most 199 characters
  double horizontalStart, horizontalEnd, verticalStart, verticalEnd;
  // Lists 0 horizontal, 1 vertical, 2 left and 3 right template applications, 4 superelevation.
  std::vector<ALIGNMENT_NODE> lists[5];
  std::vector<TEMPLATE_DEFINITION> templates;  // list 5
  ALIGNMENT_CALLBACK callback = nullptr;
  int32_t codeNamingMode = 0;
};

// One position per list 0-4 (-1 = none) and the cached geometry of the current horizontal
// element used by the station/offset search.
struct ALIGNMENT_CURSOR {
  int32_t position[5] = {-1, -1, -1, -1, -1};
  bool valid = false;
  double cache[8] = {};
};

enum : int32_t {
  eAlignmentHorizontalStart = 0,
  eAlignmentHorizontalPoint = 1,
  eAlignmentStraight = 2,
  eAlignmentArcDeflectionLength = 3,
  eAlignmentArcRadiusLength = 4,
  eAlignmentArcRadiusDeflection = 5,
  eAlignmentSpiral = 6,
  eAlignmentVerticalStart = 7,
  eAlignmentVerticalArc = 8,
  eAlignmentSymmetricParabola = 9,
  eAlignmentAsymmetricParabola = 10,
  eAlignmentVerticalPoint = 11,
  eAlignmentLeftTemplate = 12,
  eAlignmentRightTemplate = 13,
  eAlignmentSuperelevation = 14,
  eAlignmentTemplateHeader = 15,
  eAlignmentTemplateByGrade = 16,
  eAlignmentTemplateByOffsets = 17,
  eAlignmentSideSlope = 18,
};

// The field view: what every other function reads a record through. Pointers address slots of
// the viewed record.
enum EAlignmentView : int32_t {
  eViewHorizontalStart = 0,
  eViewHorizontalPoint,
  eViewStraight,
  eViewArc,
  eViewEntrySpiral,
  eViewExitSpiral,
  eViewVerticalStart,
  eViewVerticalPoint,
  eViewSymmetricParabola,
  eViewAsymmetricParabola,
  eViewVerticalArc,
  eViewTemplateApplication,
  eViewSuperelevation,
};
struct ALIGNMENT_VIEW {
  EAlignmentView kind = eViewHorizontalStart;
  double* startStation = nullptr;
  double* startAzimuth = nullptr;
  double* startPoint = nullptr;  // three slots: north, east, elevation
  int32_t arcKind = 0;           // 2 deflection and length, 0 radius and length, 1 radius and deflection
  double radius = 0;             // arcs: the radius; spirals: r1
  double secondRadius = 0;       // spirals: r2
  bool leftHand = false;
};

int alignment_CreateRoad(const char* name, ALIGNMENT_CALLBACK callback, ALIGNMENT_ROAD** road);
void alignment_DestroyRoad(ALIGNMENT_ROAD* road);
int alignment_AddElement(ALIGNMENT_ROAD* road, int32_t type, const ALIGNMENT_RECORD* record, ALIGNMENT_ERROR* error);
int alignment_GetElementFields(int32_t type, ALIGNMENT_RECORD* record, ALIGNMENT_VIEW* view);
int alignment_CreateCursor(ALIGNMENT_CURSOR** cursor);
void alignment_FreeCursor(ALIGNMENT_CURSOR* cursor);
// move: 0 first, 1 previous, 2 next, 3 last.
int alignment_MoveCursor(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, int list, int move);
int alignment_GetCursorElement(const ALIGNMENT_ROAD* road, const ALIGNMENT_CURSOR* cursor, int list, int32_t* type,
                               ALIGNMENT_RECORD* record);

double alignment_RiseForSlope(double angle, double run);
double alignment_Azimuth(double deltaEast, double deltaNorth);
double alignment_NormaliseAngle(double angle);
double alignment_Interpolate(double x1, double y1, double x2, double y2, double x);
bool alignment_StationsEqual(double a, double b);

/*
 * Keeps a road as ordered lists of typed records plus a set of template definitions, filled one
 * element at a time by alignment_AddElement. A record is an array of doubles in which some slots
 * hold two packed 32-bit integers; alignment_GetElementFields interprets it by type, and adding a
 * spiral uses that view to fit it to the element before it. Cursors keep one index per list and
 * read elements back as copies. The functions at the end are plain arithmetic that passes kNoValue
 * through as "no result".
 */
#include "NavigationEngineLib/road/Alignment.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "SharedLib/numeric/Numeric.h"

namespace {

// Accepts a null road, which alignment_GetCursorElement relies on when it reports a bad call.
void Raise(const ALIGNMENT_ROAD* road, uint16_t code) {
  if (road != nullptr && road->callback != nullptr) road->callback(code);
}

// A range test, so the arc types must stay consecutive in the enumeration.
bool IsArcType(int32_t type) { return type >= eAlignmentArcDeflectionLength && type <= eAlignmentArcRadiusDeflection; }

// The direction slot of an arc: r1 for type 3, r2 for types 4 and 5.
int ArcDirectionSlot(int32_t type) { return type == eAlignmentArcDeflectionLength ? 1 : 2; }

// Appends a segment to the newest template, so a header must have come first; otherwise the error
// code is 2. The template's totals change only after the append succeeds.
bool AddTemplateElement(ALIGNMENT_ROAD* road, int32_t type, const ALIGNMENT_RECORD& rec, ALIGNMENT_ERROR* error) {
  if (road->templates.empty()) {
    alignment_SetError(error, 2, "%s", "");
    Raise(road, 0x204);
    return false;
  }
  TEMPLATE_DEFINITION& definition = road->templates.back();
  TEMPLATE_ELEMENT element;
  if (type == eAlignmentTemplateByGrade) {
    const double grade = rec.r[0];
    // A near-vertical grade has no usable tangent, so the rise is taken from r[2] and the run is
    // kept just above r[1].
    if (std::fabs(grade - kHalfPi) <= 0.00001 || std::fabs(grade + kHalfPi) <= 0.00001) {
      element.horizontal = rec.r[1] + 0.0000001;
      element.vertical = rec.r[2];
    } else {
      element.horizontal = rec.r[1];
      element.vertical = alignment_RiseForSlope(grade, rec.r[1]);
    }
    element.slope = grade;
    element.superelevated = alignment_SlotInt(rec, 3);
    element.widening = alignment_SlotSecondInt(rec, 3);
  } else {
    element.horizontal = rec.r[0];
    element.vertical = rec.r[1];
    // A run of 2 with a rise of -0.04 gives a slope of about -0.02 rad.
    element.slope = std::atan2(rec.r[1], rec.r[0]);
    element.superelevated = alignment_SlotInt(rec, 2);
    element.widening = alignment_SlotSecondInt(rec, 2);
  }
  element.name = rec.name;
  try {
    definition.elements.push_back(std::move(element));
  } catch (const std::bad_alloc&) {
    alignment_SetError(error, 1, "%s", "");
    Raise(road, 0x301);
    return false;
  }
  const TEMPLATE_ELEMENT& added = definition.elements.back();
  // The first superelevated segment that is not vertical sets the reference; later ones find it
  // set and leave it.
  if (definition.referenceSlope == kNoValue && added.superelevated != 0 && added.slope > -kHalfPi &&
      added.slope < kHalfPi) {
    definition.referenceSlope = added.slope;
  }
  if (added.widening != 0) ++definition.widenedCount;
  if (added.superelevated != 0) definition.superelevatedWidth += added.horizontal;
  return true;
}

}  // namespace

// Reads the first four bytes of the slot. Copying avoids reading a double through an integer
// pointer, which the aliasing rules forbid.
int32_t alignment_SlotInt(const ALIGNMENT_RECORD& record, int slot) {
  int32_t value;
  std::memcpy(&value, &record.r[slot], sizeof value);
  return value;
}

int32_t alignment_SlotSecondInt(const ALIGNMENT_RECORD& record, int slot) {
  int32_t value;
  std::memcpy(&value, reinterpret_cast<const char*>(&record.r[slot]) + sizeof value, sizeof value);
  return value;
}

// Overwrites all eight bytes of the slot, so a caller that wants to keep one half must read it
// first and pass it back.
void alignment_SetSlotInts(ALIGNMENT_RECORD& record, int slot, int32_t first, int32_t second) {
  char* bytes = reinterpret_cast<char*>(&record.r[slot]);
  std::memcpy(bytes, &first, sizeof first);
  std::memcpy(bytes + sizeof first, &second, sizeof second);
}

// A null error is ignored, so callers need no check. Long text is cut to the buffer and still
// terminated.
void alignment_SetError(ALIGNMENT_ERROR* error, int32_t code, const char* format, ...) {
  if (error == nullptr) return;
  error->code = code;
  va_list args;
  va_start(args, format);
  std::vsnprintf(error->text, sizeof error->text, format, args);
  va_end(args);
}

int alignment_CreateRoad(const char* name, ALIGNMENT_CALLBACK callback, ALIGNMENT_ROAD** road) {
  if (road == nullptr) return 0;
  *road = new (std::nothrow) ALIGNMENT_ROAD;
  if (*road == nullptr) {
    // No road exists to raise through, so the callback is called directly.
    if (callback != nullptr) callback(0x201);
    return 0;
  }
  // A null name becomes an empty one, as a string cannot be built from a null pointer. Names are
  // cut to 199 characters.
  const std::string full = name != nullptr ? name : "";
  (*road)->name = full.substr(0, 199);
  (*road)->horizontalStart = (*road)->horizontalEnd = kNoValue;
  (*road)->verticalStart = (*road)->verticalEnd = kNoValue;
  (*road)->callback = callback;
  return 1;
}

void alignment_DestroyRoad(ALIGNMENT_ROAD* road) { delete road; }

// Works on a copy, so the caller's record is never altered. Order matters: arcs and spirals depend
// on the last horizontal element, and segments and side slopes on the last header. Template parts
// return early; everything else ends in one of the lists.
int alignment_AddElement(ALIGNMENT_ROAD* road, int32_t type, const ALIGNMENT_RECORD* record, ALIGNMENT_ERROR* error) {
  if (road == nullptr) {
    alignment_SetError(error, 16, "Null road pointer");
    return 0;
  }
  if (type < 0 || type > eAlignmentSideSlope || record == nullptr) {
    alignment_SetError(error, 16, "Unknown element type");
    Raise(road, 0x302);
    return 0;
  }
  ALIGNMENT_RECORD rec = *record;
  std::vector<ALIGNMENT_NODE>& horizontal = road->lists[0];
  if (type == eAlignmentHorizontalStart) {
    road->horizontalStart = rec.r[1];
    road->horizontalEnd = rec.r[6];
  } else if (type == eAlignmentVerticalStart) {
    road->verticalStart = rec.r[0];
    road->verticalEnd = rec.r[2];
  } else if (IsArcType(type) || type == eAlignmentSpiral) {
    // Both read the element before them; the horizontal start always comes first.
    if (horizontal.empty()) {
      alignment_SetError(error, 16, "%s added before the horizontal start",
                         type == eAlignmentSpiral ? "Spiral" : "Arc");
      return 0;
    }
    ALIGNMENT_NODE& last = horizontal.back();
    ALIGNMENT_VIEW lastView;
    if (IsArcType(type)) {
      ALIGNMENT_VIEW view;
      if (!alignment_GetElementFields(type, &rec, &view)) {
        Raise(road, 0x305);
        return 0;
      }
      // A spiral takes the turn of the arc that follows it, 0 being left; its entry or exit mark
      // is written back unchanged.
      if (last.type == eAlignmentSpiral) {
        const int32_t direction = alignment_SlotInt(rec, ArcDirectionSlot(type)) != 0 ? 1 : 0;
        alignment_SetSlotInts(last.record, 3, direction, alignment_SlotSecondInt(last.record, 3));
      }
    } else {
      if (!alignment_GetElementFields(last.type, &last.record, &lastView)) {
        Raise(road, 0x305);
        return 0;
      }
      // After an arc the spiral is an exit with the arc's turn. Straight, spiral, left arc, spiral
      // stores (1, 1) for the first spiral, changes it to (0, 1) at the arc, and gives the last
      // one (0, 0).
      if (lastView.kind == eViewArc) {
        alignment_SetSlotInts(rec, 3, lastView.leftHand ? 0 : 1, 0);
        rec.r[2] = kNoValue;
      } else if (lastView.kind == eViewEntrySpiral) {
        // An exit spiral straight after an entry spiral keeps the second radius it was given.
        alignment_SetSlotInts(rec, 3, lastView.leftHand ? 0 : 1, 0);
      } else {
        // An entry spiral counts as right-hand until a following arc sets its turn.
        alignment_SetSlotInts(rec, 3, 1, 1);
        rec.r[2] = kNoValue;
      }
    }
  } else if (type == eAlignmentLeftTemplate || type == eAlignmentRightTemplate) {
    // The caller gets 1 although the list does not grow.
    if (alignment_SlotInt(rec, 1) == 2) return 1;  // a dropped application
  } else if (type == eAlignmentTemplateHeader) {
    // A second header straight after the first is refused with code 3; a side slope alone is
    // enough to complete a template.
    if (!road->templates.empty() && road->templates.back().elements.empty() &&
        !road->templates.back().sideSlopePresent) {
      alignment_SetError(error, 3, "%s", "");
      return 0;
    }
    try {
      TEMPLATE_DEFINITION definition;
      definition.name = rec.name;
      // Marks the reference as unset, which AddTemplateElement tests for.
      definition.referenceSlope = kNoValue;
      road->templates.push_back(std::move(definition));
    } catch (const std::bad_alloc&) {
      alignment_SetError(error, 1, "%s", "");
      Raise(road, 0x301);
      return 0;
    }
    return 1;
  } else if (type == eAlignmentTemplateByGrade || type == eAlignmentTemplateByOffsets) {
    return AddTemplateElement(road, type, rec, error) ? 1 : 0;
  } else if (type == eAlignmentSideSlope) {
    if (road->templates.empty()) {
      alignment_SetError(error, 2, "%s", "");
      return 0;
    }
    TEMPLATE_DEFINITION& definition = road->templates.back();
    definition.sideSlopePresent = definition.sideSlopeDefined = true;
    definition.cutSlope = rec.r[0];
    definition.fillSlope = rec.r[1];
    definition.ditchWidth = rec.r[3];
    return 1;
  }
  // List 0 is the default and takes the horizontal elements, so a new type needs its own line here
  // to go elsewhere.
  int list = 0;
  if (type >= eAlignmentVerticalStart && type <= eAlignmentVerticalPoint) list = 1;
  if (type == eAlignmentLeftTemplate) list = 2;
  if (type == eAlignmentRightTemplate) list = 3;
  if (type == eAlignmentSuperelevation) list = 4;
  try {
    road->lists[list].push_back(ALIGNMENT_NODE{type, std::move(rec)});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// The view points into the caller's record and must not outlive it; appending to a list may move
// the stored records. Vertical, template and superelevation types set only the kind.
int alignment_GetElementFields(int32_t type, ALIGNMENT_RECORD* record, ALIGNMENT_VIEW* view) {
  if (record == nullptr || view == nullptr) return 0;
  *view = ALIGNMENT_VIEW{};
  double* r = record->r;
  switch (type) {
    case eAlignmentHorizontalStart: *view = {eViewHorizontalStart, &r[1], &r[0], &r[2]}; return 1;
    case eAlignmentHorizontalPoint: *view = {eViewHorizontalPoint, &r[2], &r[1], &r[3]}; return 1;
    case eAlignmentStraight: *view = {eViewStraight, &r[2], &r[1], &r[3]}; return 1;
    case eAlignmentArcDeflectionLength:
    case eAlignmentArcRadiusLength:
    case eAlignmentArcRadiusDeflection: {
      *view = {eViewArc, &r[4], &r[3], &r[5]};
      if (type == eAlignmentArcDeflectionLength) {
        view->arcKind = 2;
        // Length over deflection: 100 over 0.5 rad gives a radius of 200. A zero or absent
        // deflection gives no radius.
        view->radius = r[0] != 0 && r[0] != kNoValue && r[2] != kNoValue ? r[2] / r[0] : kNoValue;
      } else {
        view->arcKind = type == eAlignmentArcRadiusLength ? 0 : 1;
        view->radius = r[0];
      }
      view->leftHand = alignment_SlotInt(*record, ArcDirectionSlot(type)) == 0;
      return 1;
    }
    case eAlignmentSpiral:
      *view = {alignment_SlotSecondInt(*record, 3) != 0 ? eViewEntrySpiral : eViewExitSpiral, &r[5], &r[4], &r[6]};
      view->radius = r[1];
      view->secondRadius = r[2];
      view->leftHand = alignment_SlotInt(*record, 3) == 0;
      return 1;
    case eAlignmentVerticalStart: view->kind = eViewVerticalStart; return 1;
    case eAlignmentVerticalArc: view->kind = eViewVerticalArc; return 1;
    case eAlignmentSymmetricParabola: view->kind = eViewSymmetricParabola; return 1;
    case eAlignmentAsymmetricParabola: view->kind = eViewAsymmetricParabola; return 1;
    case eAlignmentVerticalPoint: view->kind = eViewVerticalPoint; return 1;
    case eAlignmentLeftTemplate:
    case eAlignmentRightTemplate: view->kind = eViewTemplateApplication; return 1;
    case eAlignmentSuperelevation: view->kind = eViewSuperelevation; return 1;
    default: return 0;
  }
}

int alignment_CreateCursor(ALIGNMENT_CURSOR** cursor) {
  if (cursor == nullptr) return 0;
  *cursor = new (std::nothrow) ALIGNMENT_CURSOR;
  return *cursor != nullptr ? 1 : 0;
}

void alignment_FreeCursor(ALIGNMENT_CURSOR* cursor) { delete cursor; }

// Moves 0 to 3 are first, previous, next and last. A refused move leaves the cursor where it was,
// so a loop can step until it gets 0.
int alignment_MoveCursor(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, int list, int move) {
  if (road == nullptr || cursor == nullptr || list < 0 || list > 4) return 0;
  const int32_t count = static_cast<int32_t>(road->lists[list].size());
  int32_t& position = cursor->position[list];
  int32_t next = position;
  switch (move) {
    case 0: next = 0; break;
    case 1: next = position - 1; break;
    case 2: next = position + 1; break;
    case 3: next = count - 1; break;
    default: return 0;
  }
  // An unplaced cursor must start with first or last; without the last test, next from -1 would
  // land on 0.
  if (count == 0 || next < 0 || next >= count || (position < 0 && (move == 1 || move == 2))) return 0;
  position = next;
  cursor->valid = false;
  return 1;
}

int alignment_GetCursorElement(const ALIGNMENT_ROAD* road, const ALIGNMENT_CURSOR* cursor, int list, int32_t* type,
                               ALIGNMENT_RECORD* record) {
  if (cursor == nullptr) {
    Raise(road, 0x303);
    return 0;
  }
  // The index is checked again because a cursor is not tied to a road and may have been placed on
  // a longer list.
  if (road == nullptr || list < 0 || list > 4 || cursor->position[list] < 0 ||
      cursor->position[list] >= static_cast<int32_t>(road->lists[list].size())) {
    Raise(road, 0x304);
    return 0;
  }
  const ALIGNMENT_NODE& node = road->lists[list][cursor->position[list]];
  if (type != nullptr) *type = node.type;
  if (record != nullptr) *record = node.record;
  return 1;
}

double alignment_RiseForSlope(double angle, double run) {
  if (angle == kNoValue || run == kNoValue || angle < -kHalfPi || angle > kHalfPi) return kNoValue;
  // At a near-vertical angle the tangent grows without bound, so the run itself stands for the
  // rise.
  if (std::fabs(std::fabs(angle) - kHalfPi) <= 0.00001 || std::fabs(std::cos(angle)) < 0.0000001) return run;
  return run * std::tan(angle);
}

// Clockwise from north, negative to the west. Zero movement has no azimuth.
double alignment_Azimuth(double deltaEast, double deltaNorth) {
  if (deltaEast == kNoValue || deltaNorth == kNoValue || (deltaEast == 0 && deltaNorth == 0)) return kNoValue;
  const double a = std::fabs(deltaEast);
  const double n = std::fabs(deltaNorth);
  // Dividing the smaller by the larger avoids a zero divisor. East 1, north -1 gives pi/4, then
  // 3pi/4 below; east -1 makes it -3pi/4.
  double angle = a > n ? kHalfPi - std::atan(n / a) : std::atan(a / n);
  if (deltaNorth < 0) angle = kPi - angle;
  if (deltaEast < 0) angle = -angle;
  return angle;
}

double alignment_NormaliseAngle(double angle) {
  // kNoValue is itself finite, so it needs its own test.
  if (angle == kNoValue || !std::isfinite(angle)) return kNoValue;
  return NormaliseAngle(angle);
}

// Also extends the line beyond its ends: (0, 10) to (100, 20) gives 12.5 at 25 and 25 at 150.
double alignment_Interpolate(double x1, double y1, double x2, double y2, double x) {
  if (x1 == kNoValue || y1 == kNoValue || x2 == kNoValue || y2 == kNoValue || x == kNoValue) return kNoValue;
  // Tested before the x values, so two identical points still give their y.
  if (y1 == y2) return y1;
  if (x1 == x2) return kNoValue;
  return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}

// Not transitive: 0 equals 0.0004 and 0.0004 equals 0.0008, but 0 does not equal 0.0008.
bool alignment_StationsEqual(double a, double b) { return std::fabs(a - b) <= 0.0005; }

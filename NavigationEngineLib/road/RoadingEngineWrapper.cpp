/*
 * Drives one road of the alignment engine from creation to destruction and turns the engine's
 * failures into log lines. Errors arrive by two paths: the callback decodes a packed 16-bit code,
 * while AddElement and Validate pass an error record that ReportError logs and clears. CreateRoad
 * has to succeed before the other steps can work on a road. Validate then checks the finished road
 * and allocates the cross-sections, and DestroyRoad returns the wrapper to a state in which a road
 * can be created again.
 */
#include "NavigationEngineLib/road/RoadingEngineWrapper.h"

#include <cstring>

#include "NavigationEngineLib/road/AlignmentVertical.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

void Log(ETraceLevel level, const char* text) { WriteTrace(TraceHandle{GetDefaultTraceCategory(), level}, "%s", text); }

// The callback reasons by low byte.
constexpr const char* kReasons[] = {
    nullptr,
    "Insufficient memory",
    "Invalid case",
    "Invalid function parameters",
    "Linked list error",
    "Invalid element type",
    "Coordinates outside world extents",
    "Failed to calculate SPIRAL deltas",
    "Unknown error",
};

// The error record's codes 1-15; codes 6-15 are followed by the record's text.
constexpr const char* kErrorTexts[] = {
    "Insufficient memory",
    "Template element without header",
    "Template header without elements",
    "No horizontal elements",
    "Insufficient vertical elements",
    "Vertical end point not defined; ",
    "Vertical curve is flat; ",
    "Vertical curves overlap",
    "No matching template definitions; ",
    "Template outside alignment extents; ",
    "Superelevation outside alignment extents; ",
    "Left and right supers differ at same station; ",
    "Template applications are out of order; ",
    "Superelevation applications are out of order; ",
    "Coordinates outside world extents; ",
};

}  // namespace

void RoadingEngineCallback(uint16_t code) {
  const unsigned reason = code & 0xff;
  if (reason == 0) return;
  // A reason this side does not know still reports that the road alignment engine spoke.
  const char* text = reason < sizeof kReasons / sizeof kReasons[0] ? kReasons[reason] : "";
  // For 0x0203 the reason is 3 and the severity 2, so "Invalid function parameters" is logged as a
  // warning; a severity of 3 or more stays an error.
  const unsigned severity = code >> 8;
  ETraceLevel level = eTraceError;
  if (code <= 1279 && severity <= 1) level = eTraceInfo;
  if (code <= 1279 && severity == 2) level = eTraceWarning;
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), level}, "Roading Engine: %s", text);
}

bool CRoadingEngineWrapper::CreateRoad(const char* fileName) {
  if (m_pRoad != nullptr) {
    Log(eTraceWarning, "Roading Engine: Can't create road - road already exists");
    return false;
  }
  // Assigning a null pointer to a std::string is undefined behaviour, so null has to be turned
  // away before the copy.
  if (fileName == nullptr) {
    Log(eTraceWarning, "Roading Engine: Can't create road - Null file name");
    return false;
  }
  try {
    m_strFileName = fileName;
  } catch (const std::bad_alloc&) {
    Log(eTraceFatal, "Roading engine is out of memory!");
    return false;
  }
  ALIGNMENT_ROAD* road = nullptr;
  // On failure m_pRoad is still null, so CreateRoad can be called again.
  if (alignment_CreateRoad(m_strFileName.c_str(), RoadingEngineCallback, &road) == 0) return false;
  m_pRoad.reset(road, alignment_DestroyRoad);
  return true;
}

bool CRoadingEngineWrapper::AddElement(int32_t type, const ALIGNMENT_RECORD& record) {
  if (m_pRoad == nullptr) {
    Log(eTraceWarning, "Roading Engine: Can't add element when road doesn't exist");
    return false;
  }
  if (alignment_AddElement(m_pRoad.get(), type, &record, &m_error) != 0) return true;
  // The generic line appears only when the engine left no reportable code in the record, so a
  // refused element gives one line here, not two.
  if (!ReportError()) Log(eTraceWarning, "Roading Engine: Can't add element");
  return false;
}

bool CRoadingEngineWrapper::Validate() {
  // A missing road takes the same failure path as one the engine rejects.
  if (m_pRoad == nullptr || !alignment_ValidateRoad(m_pRoad.get(), &m_error, 15000000, -1000000)) {
    if (!ReportError()) Log(eTraceError, "Roading Engine: Can't create roading engine environment");
    DestroyRoad();  // a half-validated road answers nothing
    return false;
  }
  // A failed allocation leaves the road and any section already made in place; a repeated call
  // fills only the null slots.
  for (ALIGNMENT_CROSS_SECTION*& section : m_pCrossSections) {
    if (section == nullptr && !alignment_CreateCrossSection(&section)) {
      Log(eTraceError, "Roading Engine: Can't create roading engine environment");
      return false;
    }
  }
  // A start that cannot be determined is only a warning: the road still counts as valid.
  if (m_pRoad->lists[0].empty() || m_pRoad->lists[1].empty() || m_pRoad->horizontalStart == kNoValue ||
      m_pRoad->verticalStart == kNoValue) {
    Log(eTraceWarning, "Roading Engine: Unable to determine coordinates of start of road");
  }
  return true;
}

// Codes start at 1 and the table at 0, so code 4 reads entry 3, "No horizontal elements". Code 16
// has no table entry and logs the record's text alone. A false return tells the caller to log its
// own message.
bool CRoadingEngineWrapper::ReportError() {
  const int32_t code = m_error.code;
  if (code < 1 || code > 16) return false;
  std::string line = "Roading Engine: ";
  if (code <= 5) {
    line += kErrorTexts[code - 1];
  } else if (code <= 15) {
    line += kErrorTexts[code - 1];
    line += m_error.text;
  } else {
    line += m_error.text;
  }
  Log(eTraceError, line.c_str());
  m_error = ALIGNMENT_ERROR{};
  return true;
}

// Splits names at the first bar: "LC|Kerb" gets code 3, sets the road's naming mode to 2 and
// becomes "Kerb". An unknown prefix is stripped too, but leaves code and mode alone. The mode
// belongs to the whole road, so the last recognised prefix decides it.
bool CRoadingEngineWrapper::AssignElementCodes() {
  if (m_pRoad == nullptr) return false;
  struct {
    const char* prefix;
    int32_t code;
    int32_t mode;
  } const kCodes[] = {{"L", 1, 1}, {"R", 2, 1}, {"LC", 3, 2}, {"C", 4, 2}, {"RC", 5, 2}};
  for (TEMPLATE_DEFINITION& definition : m_pRoad->templates) {
    for (TEMPLATE_ELEMENT& element : definition.elements) {
      if (element.name == "$TE_SPDFMAE$") {
        element.code = 6;
        element.name.clear();
        continue;
      }
      const size_t bar = element.name.find('|');
      if (bar == std::string::npos) continue;
      const std::string prefix = element.name.substr(0, bar);
      for (const auto& row : kCodes) {
        if (prefix == row.prefix) {
          element.code = row.code;
          m_pRoad->codeNamingMode = row.mode;
        }
      }
      element.name = element.name.substr(bar + 1);
    }
  }
  return true;
}

// Nulling each section lets this run twice, as when the destructor follows a failed Validate,
// without freeing one again.
void CRoadingEngineWrapper::DestroyRoad() {
  for (ALIGNMENT_CROSS_SECTION*& section : m_pCrossSections) {
    alignment_FreeCrossSection(section);
    section = nullptr;
  }
  m_roadCharge.Reset();
  m_pRoad.reset();
}

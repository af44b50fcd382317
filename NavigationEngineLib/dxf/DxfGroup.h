#pragma once
// One group of a DXF file as the reader delivers it: its code, the value type the code has, the
// keyword token of a code 0, 2 or 9 string, and the value. Every read overwrites it; value fields
// of another type keep what they held.

#include <cstdint>
#include <string>

namespace Plimvar {

// Keyword tokens: a keyword's position in the reader's keyword list.
enum EDxfToken : int32_t {
  eDxfHeader = 0,
  eDxfClasses = 1,
  eDxfTables = 2,
  eDxfBlocks = 3,
  eDxfEntities = 4,
  eDxfEof = 5,
  eDxfSection = 6,
  eDxfEndSection = 7,
  eDxfTable = 8,
  eDxfEndTable = 19,
  eDxfBlock = 27,
  eDxfEndBlock = 28,
  eDxfAttributeDefinition = 29,
  eDxfPoint = 30,
  eDxfLine = 31,
  eDxfLwPolyline = 32,
  eDxfArc = 33,
  eDxfCircle = 34,
  eDxfTrace = 35,
  eDxf3DFace = 36,
  eDxfSolid = 37,
  eDxfInsert = 39,
  eDxfShape = 40,
  eDxfText = 41,
  eDxfAttribute = 42,
  eDxfPolyline = 43,
  eDxfVertex = 44,
  eDxfMText = 51,
  eDxfSequenceEnd = 59,
  eDxfNoKeyword = 61,
  eDxfSkippedLine = 62,
};

struct CDxfGroup {
  int32_t m_nValueType = 0;  // the value-type table's entry for the code; 0 after a failed read
  int32_t m_nToken = eDxfNoKeyword;
  int32_t m_nCode = 0;     // 0..1079
  std::string m_strValue;  // UTF-8, converted from the ANSI code page
  double m_dValue = 0;
  int16_t m_sValue = 0;
  int32_t m_nValue = 0;
};

}  // namespace Plimvar

#pragma once
// A road for tests, built through the roading-engine wrapper as the reader builds one: it heads
// north from (5000, 5000) at station 0 with a level vertical alignment at 100 m from station 0
// to `verticalEnd`; each test adds its horizontal elements, templates and applications, then
// validates through m_wrapper.

#include <gtest/gtest.h>

#include <vector>

#include "NavigationEngineLib/road/RoadingEngineWrapper.h"

struct CTestTemplateElement {
  double m_dHorizontal;
  double m_dVertical;
  int32_t m_nSuperelevated = 0;
  int32_t m_nWidening = 0;
};

class CTestRoad {
 public:
  explicit CTestRoad(double verticalEnd) {
    EXPECT_TRUE(m_wrapper.CreateRoad("test.rdx"));
    Add(eAlignmentHorizontalStart, {0, 0, 5000, 5000});
    Add(eAlignmentVerticalStart, {0, 100});
    Add(eAlignmentVerticalPoint, {verticalEnd, 100});
  }
  void Add(int32_t type, const std::vector<double>& slots, const char* name = "") {
    ALIGNMENT_RECORD record;
    for (size_t i = 0; i < slots.size(); ++i) record.r[i] = slots[i];
    record.name = name;
    EXPECT_TRUE(m_wrapper.AddElement(type, record));
  }
  // A template definition of elements by offsets.
  void Template(const char* name, const std::vector<CTestTemplateElement>& elements) {
    Add(eAlignmentTemplateHeader, {}, name);
    for (const CTestTemplateElement& element : elements) {
      ALIGNMENT_RECORD record;
      record.r[0] = element.m_dHorizontal;
      record.r[1] = element.m_dVertical;
      alignment_SetSlotInts(record, 2, element.m_nSuperelevated, element.m_nWidening);
      EXPECT_TRUE(m_wrapper.AddElement(eAlignmentTemplateByOffsets, record));
    }
  }
  void Apply(int32_t type, double station, const char* name) {
    ALIGNMENT_RECORD record;
    record.r[0] = station;
    alignment_SetSlotInts(record, 1, 0, 0);
    record.name = name;
    EXPECT_TRUE(m_wrapper.AddElement(type, record));
  }

  CRoadingEngineWrapper m_wrapper;
};

#pragma once
// The owner of one road of the alignment engine: the road, the error record the engine fills,
// and the callback the road reports through. Every failure becomes a log line here. Location
// handles share the road (GetSharedRoad), so a handle that outlives the wrapper still reads a
// whole road; the road is destroyed with its last owner.

#include <cstdint>
#include <memory>
#include <string>

#include "NavigationEngineLib/road/Alignment.h"
#include "NavigationEngineLib/road/AlignmentCrossSection.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"

// The road's error callback: logs the reason of the low byte at the level of the high byte.
void RoadingEngineCallback(uint16_t code);

class CRoadingEngineWrapper {
 public:
  CRoadingEngineWrapper() = default;
  ~CRoadingEngineWrapper() { DestroyRoad(); }
  CRoadingEngineWrapper(const CRoadingEngineWrapper&) = delete;
  CRoadingEngineWrapper& operator=(const CRoadingEngineWrapper&) = delete;

  bool CreateRoad(const char* fileName);
  bool AddElement(int32_t type, const ALIGNMENT_RECORD& record);
  // Charges the design memory budget for what the road is about to grow by; the charge is given
  // back with the road. False when the budget cannot take it.
  bool ChargeMemory(uint64_t bytes) { return m_roadCharge.Add(bytes); }
  // Validates the road against the world range 15000000 / -1000000 and allocates its two
  // cross-sections. A road that fails validation is destroyed.
  bool Validate();
  // Logs the error record and clears it; false for codes outside 1-16.
  bool ReportError();
  bool AssignElementCodes();
  void DestroyRoad();

  ALIGNMENT_ROAD* GetRoad() const { return m_pRoad.get(); }
  std::shared_ptr<const ALIGNMENT_ROAD> GetSharedRoad() const { return m_pRoad; }
  const ALIGNMENT_ERROR& GetError() const { return m_error; }
  // Cross-section 0 or 1; null before validation.
  ALIGNMENT_CROSS_SECTION* GetCrossSection(int index) const { return m_pCrossSections[index]; }

 private:
  std::shared_ptr<ALIGNMENT_ROAD> m_pRoad;
  ALIGNMENT_ERROR m_error;
  ALIGNMENT_CROSS_SECTION* m_pCrossSections[2] = {};
  std::string m_strFileName;
  CDesignMemoryCharge m_roadCharge;
};

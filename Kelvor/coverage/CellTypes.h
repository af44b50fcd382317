#pragma once
// The four kinds of coverage cell, one grid class each: pass counts, ripper coverage and radio
// quality (CCoverageType, 5-byte cells), terrain and cut/fill elevations (CElevationType, 8
// bytes), compaction values (CKZQType, 25 bytes) and compaction values with a mapped elevation
// (CKZQCutFillType, 29 bytes). Each supplies its no-value cell, its type record, its block
// summary for drawing zoomed out, and (compaction) the start of a new lift.

#include <cstdint>
#include <memory>

#include "Kelvor/coverage/GridModel.h"
#include "SharedLib/numeric/Numeric.h"

#pragma pack(push, 1)
struct coverage_time_t_packed {
  BYTE value;
  int32_t time;
};
struct elevation_time_t_packed {
  int32_t elevation;
  int32_t time;
};
struct kzq_time_t_packed {
  BYTE passes;
  WORD kzq;
  WORD rmv;
  int32_t time;
  double previousLift;  // m; 1e308 none
  double current;       // m; 1e308 none
};
struct kzqcutfill_time_t_packed {
  BYTE passes;
  WORD kzq;
  WORD rmv;
  int32_t mapped;  // cm relative to the map's offset; 0x80000000 none
  int32_t time;
  double previousLift;
  double current;
};
#pragma pack(pop)
static_assert(sizeof(coverage_time_t_packed) == 5);
static_assert(sizeof(elevation_time_t_packed) == 8);
static_assert(sizeof(kzq_time_t_packed) == 25);
static_assert(sizeof(kzqcutfill_time_t_packed) == 29);

constexpr int32_t kNoElevationCm = static_cast<int32_t>(0x80000000u);

// Map types 1 to 7.
enum EMapType { eNoMap = 0, eCoverageMap = 1, eRipperMap, eTerrainMap, eRadioMap, eCutFillMap, eKZQMap, eElvKZQMap };

class CCoverageType : public CGridModel {
 public:
  CCoverageType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide);
  bool FillNoValueCell(BYTE* buffer, size_t room) const override;
  bool WriteTypeRecord() override;
  int AverageCells(const BYTE* records, size_t count) const override;
  uint32_t GetBytesPerCell() const override { return 5; }
  void ComputeBlockSummary(CCommonBlock& block) override;
  BYTE GetNoValue() const { return m_nNoValue; }

 private:
  BYTE m_nNoValue;
};

class CElevationType : public CGridModel {
 public:
  CElevationType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide);
  bool FillNoValueCell(BYTE* buffer, size_t room) const override;
  bool WriteTypeRecord() override;
  int AverageCells(const BYTE*, size_t) const override { return 0; }
  uint32_t GetBytesPerCell() const override { return 8; }
  void ComputeBlockSummary(CCommonBlock& block) override;
};

class CKZQType : public CGridModel {
 public:
  CKZQType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide);
  void StartNewLayer() override;
  bool FillNoValueCell(BYTE* buffer, size_t room) const override;
  bool WriteTypeRecord() override;
  int AverageCells(const BYTE* records, size_t count) const override;
  uint32_t GetBytesPerCell() const override { return 25; }
  void ComputeBlockSummary(CCommonBlock& block) override;
};

class CKZQCutFillType : public CGridModel {
 public:
  CKZQCutFillType(WORD typeCode, uint32_t cellSize, uint32_t cellsPerSide);
  void StartNewLayer() override;
  bool FillNoValueCell(BYTE* buffer, size_t room) const override;
  bool WriteTypeRecord() override;
  int AverageCells(const BYTE* records, size_t count) const override;
  uint32_t GetBytesPerCell() const override { return 29; }
  void ComputeBlockSummary(CCommonBlock& block) override;
};

// The type code written into the file for a map type (0 for none).
WORD GetMapTypeCode(int mapType);
// The grid of a map type with the cell size (cm) and block side of the settings, or none.
std::unique_ptr<CGridModel> CreateGridModel(int mapType);
std::unique_ptr<CGridModel> CreateGridModel(int mapType, uint32_t cellSize, uint32_t cellsPerSide);
// The cell size setting of a map type, in millimetres.
uint32_t ReadCellSizeSettingMm(int mapType);

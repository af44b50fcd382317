#pragma once
// The in-field compaction report's statistics pass: its settings (with the window sizes of the
// area searches), the report record it fills (CInFieldCompactionReportResponse, published as
// CMessage<CInFieldCompactionReportResponse>), and the passes over coverage and compaction maps.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/coverage/SearchWindows.h"

class CGuidableLine;
struct CGuidableElementLocation;

class CCompactionStatisticsSettings {
 public:
  // Reads the settings of the report.
  CCompactionStatisticsSettings();
  // The weak and under-passed window sizes in cells from the area sizes and the cell size.
  void ComputeWindowSizes();
  static int WindowSize(double areaSquareMetres, uint32_t cellSize);

  BYTE m_nRequiredPasses = 0;
  double m_dScale = 1.0;  // cm per m once the caller has set it
  double m_dOverLiftLimit = 0;
  uint32_t m_nCellSize = 1;
  uint32_t m_nCellsPerSide = 0;
  BYTE m_nWeakAreas = 0;
  BYTE m_nUnderPassedAreas = 0;
  BYTE m_nPassCountLimit = 0;
  double m_dWeakAreaSize = 0;
  double m_dUnderPassedAreaSize = 0;
  int32_t m_nWeakWindow = 0;
  int32_t m_nUnderPassedWindow = 0;
};

// Count, minimum, maximum, sum and sum of squares of the values added; "none" until the first.
struct SRunningStatistics {
  uint32_t m_nCount = 0;
  double m_dMin = kNoValue;
  double m_dMax = kNoValue;
  double m_dSum = 0;
  double m_dSumSquares = 0;
  void Add(double value);
};

class CInFieldCompactionReportResponse {
 public:
  struct SBand {
    int32_t m_nThreshold = 0;
    uint32_t m_nCount = 0;
  };
  // The first and second values are the station and offset of the area's centre along the
  // guidance line when the line was used for it (m_bStationOffset), else its x and y in metres.
  struct SArea {
    double m_dMean = 0;
    double m_dFirst = 0;
    double m_dSecond = 0;
  };
  // The lowest or highest station the mapped cells reached along the guidance line, with the
  // offset from the line and the line's azimuth there.
  struct SGuidanceEntry {
    bool m_bEmpty = true;
    double m_dStation = kNoValue;
    double m_dOffset = kNoValue;
    double m_dDirection = kNoValue;
  };

  CInFieldCompactionReportResponse();
  // The bands from CoverageTargetKZQ and KZQScale1 to KZQScale4, the times now.
  explicit CInFieldCompactionReportResponse(std::shared_ptr<CCompactionStatisticsSettings> settings);
  virtual ~CInFieldCompactionReportResponse() = default;

  void Reset();
  void AddThreshold(int32_t threshold);
  void AddKZQValue(WORD kzq, WORD rmv);
  // Per-cell consumers of the statistics pass; the position is the cell's centre (cm), the
  // guidance line may be absent.
  void AddCoverageCell(const coverage_time_t_packed& cell, SGridPoint position, const CGuidableLine* line = nullptr);
  void AddKZQCell(const kzq_time_t_packed& cell, SGridPoint position, const CGuidableLine* line = nullptr);
  void AddKZQCutFillCell(const kzqcutfill_time_t_packed& cell, SGridPoint position,
                         const CGuidableLine* line = nullptr);
  // Area consumers: the windows' corners (cm) plus `half` (cm) are their centres.
  void AddWeakAreas(const std::vector<SSearchWindow>& windows, double half, const CGuidableLine* line = nullptr);
  void AddUnderPassedAreas(const std::vector<SSearchWindow>& windows, double half, const CGuidableLine* line = nullptr);
  void AddLiftThickness(double thickness);
  void TrackGuidanceExtremes(const CGuidableLine* line, SGridPoint position);
  // Locates the point (m) on the line; false, with the result untouched, where no element of
  // the line is nearest it.
  static bool EvaluateGuidanceLineAt(const CGuidableLine& line, double x, double y, CGuidableElementLocation& result);
  // Copies every field; the settings are shared.
  void CopyFrom(const CInFieldCompactionReportResponse& other);
  // The status, bands, pass counts and the first seven areas of each kind to the program log.
  void WriteLog() const;

  double GetMeanKZQ() const;
  int32_t GetFirstPassTime() const;
  int64_t GetReportTime() const;
  double GetCoveredArea() const;
  double GetBinPercent(size_t bin) const;
  double GetMeanPassCount() const;
  double GetPassCountPercent(int passes) const;
  const std::vector<SArea>& GetWeakAreas() const { return m_weakAreas; }
  const std::vector<SArea>& GetUnderPassedAreas() const { return m_underPassedAreas; }
  void SetWeakAreas(std::vector<SArea> areas) { m_weakAreas = std::move(areas); }
  void SetUnderPassedAreas(std::vector<SArea> areas) { m_underPassedAreas = std::move(areas); }

  std::shared_ptr<CCompactionStatisticsSettings> m_pSettings;
  bool m_bStationOffset = false;
  uint32_t m_nOverLiftCells = 0;
  int32_t m_nEarliestPassTime = 0;
  int32_t m_nCreationTime = 0;
  bool m_bComplete = true;
  SRunningStatistics m_kzq;
  SRunningStatistics m_lift;
  SGuidanceEntry m_lowest;
  SGuidanceEntry m_highest;
  uint32_t m_nCompactionCells = 0;
  std::vector<SBand> m_bands;
  uint32_t m_nPassCells = 0;
  std::map<int, uint32_t> m_passCounts;
  std::vector<SArea> m_weakAreas;
  std::vector<SArea> m_underPassedAreas;
  bool m_bSawTime = false;

 private:
  void AddPassed(int32_t time, BYTE passes);
  void AddAreas(std::vector<SArea>& areas, const std::vector<SSearchWindow>& windows, double half,
                const CGuidableLine* line);
};

bool AnyNonZero(WORD a, WORD b);

// The statistics pass over the open grid by its map type (1, 6 and 7; nothing for others),
// holding the grid's lock; the grid's cancel event ends it early and marks the report
// incomplete. The guidance line, when there is one, gives the areas their stations and offsets.
void GatherStatistics(CGridModel& grid, int mapType, CInFieldCompactionReportResponse& report,
                      const CCompactionStatisticsSettings& settings, const CGuidableLine* line = nullptr);

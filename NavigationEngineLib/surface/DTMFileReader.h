#pragma once
// The DTM grid file reader: a nine-line text header that places a rotated regular grid, then one
// elevation a line, row after row, handed out one per call into a packed grid. Failures leave a
// reason code (below) and a log line; a failed header leaves no header and a failed elevation no
// packed grid. An elevation line is taken whole: one longer than 80 characters, or anything but
// a finite decimal number, is refused rather than cut or read in part.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "NavigationEngineLib/surface/PackedElevationGrid.h"
#include "SharedLib/file/FileCE.h"

// Reason codes of a failed DTM read.
enum EDTMReadReason : int {
  eDTMReadOK = 0,
  eDTMLineUnreadable = 2,
  eDTMColumnsNotANumber = 4,
  eDTMRowsNotANumber = 5,
  eDTMOriginNorthingNotANumber = 6,
  eDTMOriginEastingNotANumber = 7,
  eDTMRotationNotANumber = 8,
  eDTMColumnSpacingNotANumber = 9,
  eDTMRowSpacingNotANumber = 10,
  eDTMBadIdentifier = 11,
  eDTMColumnsOutOfRange = 12,
  eDTMRowsOutOfRange = 13,
  eDTMOriginNorthingOutOfRange = 14,
  eDTMOriginEastingOutOfRange = 15,
  eDTMCornerOutOfRange = 16,
  eDTMColumnSpacingTooSmall = 17,
  eDTMRowSpacingTooSmall = 18,
  eDTMNoHeader = 19,
  eDTMTooManyElevations = 20,
  eDTMElevationNotANumber = 21,
  eDTMElevationOutOfLimits = 22,
  eDTMElevationNotStored = 23,
};

struct CDTMHeader {
  std::string m_strIdentifier;
  std::string m_strDesignName;  // at most 20 characters
  double m_dRotation = 0;       // radians in [0, 2 pi): azimuth of the row direction
  uint32_t m_nColumns = 0;
  uint32_t m_nRows = 0;
  double m_dOriginEasting = 0;
  double m_dOriginNorthing = 0;
  double m_dColumnSpacing = 0;
  double m_dRowSpacing = 0;
  // The other corners: the end of row 0, the end of column 0 and the far corner.
  double m_dRowEndEasting = 0, m_dRowEndNorthing = 0;
  double m_dColumnEndEasting = 0, m_dColumnEndNorthing = 0;
  double m_dFarEasting = 0, m_dFarNorthing = 0;

  // The grid point of a column and row (fractions allowed).
  void GetPoint(double column, double row, double& easting, double& northing) const;
};

class CDTMFileReader {
 public:
  static constexpr size_t kMaxElevationLine = 80;

  explicit CDTMFileReader(std::string path);
  virtual ~CDTMFileReader();
  CDTMFileReader(const CDTMFileReader&) = delete;
  CDTMFileReader& operator=(const CDTMFileReader&) = delete;

  // Opens the file for reading with write sharing denied.
  bool Open();
  std::optional<CDTMHeader> ReadHeader();
  // Reads one elevation into the grid (created on the first point); true when the reader has
  // finished: all points read, or an error (a non-zero reason, the grid deleted).
  bool ReadNextElevation(std::unique_ptr<CPackedElevationGrid>& grid, double& z);
  void Close();

  int GetReason() const { return m_nReason; }
  uint32_t GetPointsRead() const { return m_nPointsRead; }

 private:
  bool FailElevation(std::unique_ptr<CPackedElevationGrid>& grid, int reason);

  std::string m_strPath;
  CFileCE m_file;
  std::optional<CDTMHeader> m_header;
  uint64_t m_nPoints = 0;
  uint32_t m_nPointsRead = 0;
  int m_nReason = eDTMReadOK;
};

#pragma once
// Reads the first road of a road design file (fixed-column SDR33 records, derivation "DL") into
// the road of a roading-engine wrapper, one AddElement per record. Values reach the engine in
// metres and radians, azimuths clockwise from north, coordinates as (north, east). A failed read
// leaves the wrapper without a road; the caller validates a road that was read.

#include <cstdint>
#include <string>

#include "NavigationEngineLib/road/Alignment.h"
#include "SharedLib/file/FileCE.h"

class CRoadingEngineWrapper;

// One fixed-column field for ParseFields. Kinds: 0 integer (int32_t*), 1 double (double*),
// 2 trimmed text converted from the ANSI code page (std::string*), 3 narrow text with leading
// spaces skipped (char* of `capacity` bytes), 4 as 2 (std::string*, the engine's own copy),
// 5 skipped (not counted).
struct RDX_FIELD {
  int kind;
  int width;
  void* destination = nullptr;
  size_t capacity = 0;
};

class CRDXRoadDesignFileReader {
 public:
  CRDXRoadDesignFileReader(CRoadingEngineWrapper* wrapper, const char* path);
  ~CRDXRoadDesignFileReader();
  CRDXRoadDesignFileReader(const CRDXRoadDesignFileReader&) = delete;
  CRDXRoadDesignFileReader& operator=(const CRDXRoadDesignFileReader&) = delete;

  bool OpenAndReadHeader();
  // Reads the first road of the file and closes it; false leaves no road.
  bool ReadRoad();

  bool ParseHeader(const char* line);
  // The number of value fields parsed; -1 for an unknown kind.
  static int ParseFields(const char* line, int count, const RDX_FIELD* fields);
  static bool IsSupportedRoadFileVersion(const std::string& version);
  static bool IsDesignRecord(const char* line);
  // Slope angle of a 17-character grade text, or "no value".
  static double ParseGrade(const char* text);
  static int32_t ParsePivot(const char* text);
  static int32_t ParseFlag(const char* text);

  int GetCoordinateOrder() const { return m_nCoordinateOrder; }
  bool IsClockwise() const { return m_bClockwise; }
  double GetDistanceFactor() const { return m_dDistanceFactor; }
  double GetAngleFactor() const { return m_dAngleFactor; }

 private:
  enum class ERecord { eAdded, eRejected, eLowMemory };

  const char* Substring(const char* line, size_t column, size_t count);
  // A road design record, by its two-character code, to the engine; a code that is not road
  // design data adds nothing and reads as added.
  ERecord ReadRecord(const char* line, const std::string& code);
  struct SRecordLine;
  struct SRecordKind {
    const char* code;
    ERecord (CRDXRoadDesignFileReader::*read)(SRecordLine& record);
  };
  static const SRecordKind kRecordKinds[];
  ERecord ReadHorizontalStart(SRecordLine& r);
  ERecord ReadStraight(SRecordLine& r);
  ERecord ReadArcByRadius(SRecordLine& r);
  ERecord ReadArcDeflectionLength(SRecordLine& r);
  ERecord ReadSpiral(SRecordLine& r);
  ERecord ReadVerticalPoint(SRecordLine& r);
  ERecord ReadVerticalCurve(SRecordLine& r);
  ERecord ReadAsymmetricParabola(SRecordLine& r);
  ERecord ReadTemplateApplication(SRecordLine& r);
  ERecord ReadTemplateHeader(SRecordLine& r);
  ERecord ReadElementByGrade(SRecordLine& r);
  ERecord ReadElementByOffsets(SRecordLine& r);
  ERecord ReadSideSlope(SRecordLine& r);
  ERecord ReadSuperelevation(SRecordLine& r);
  // The slope of the 17-character grade text at the column.
  double Grade(const SRecordLine& r, size_t column);
  ERecord Add(int32_t type, const ALIGNMENT_RECORD& record);
  double Distance(double value) const { return value / m_dDistanceFactor; }
  double Angle(double value) const { return value / m_dAngleFactor; }
  double Azimuth(double value) const;
  // The next line of at most kLineLimit characters into the buffer; a longer line is read
  // whole and comes back cut at kLineLimit + 1 characters, so that no record is taken from the
  // middle of a line. False at the end of the file.
  bool ReadLine(char* buffer);

  static constexpr unsigned kLineLimit = 1024;
  static constexpr unsigned kLineBuffer = kLineLimit + 2;

  CRoadingEngineWrapper* m_pWrapper;
  CFileCE m_file;
  std::string m_strPath;
  int m_nCoordinateOrder = 1;
  bool m_bClockwise = true;
  double m_dDistanceFactor = 1.0;
  double m_dAngleFactor = 1.0;
  char m_szScratch[18] = {};
};

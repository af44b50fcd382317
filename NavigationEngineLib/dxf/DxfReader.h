#pragma once
// The parser every DXF drawing passes through. It reads ASCII files with any of the three line
// ends (a comment first line included) and binary files with one-byte or two-byte group codes,
// walks HEADER, TABLES, BLOCKS and ENTITIES in file order, fills one record per table entry and
// per entity (DxfRecords.h) and hands it to a virtual callback. The callbacks are empty here;
// derived readers override the ones they need. A record lives only during its callback.
//
// Failures are read codes (kDxf...), 0 for success; the first one ends the read. Every value is
// bounded: strings are cut at 255 bytes (the whole line or string is still consumed, so its rest
// never becomes a group), binary chunks hold at most 127 bytes, and the records that grow with
// the file charge the design memory budget. One thread uses a reader from construction to end.

#include <cstdint>
#include <memory>
#include <string>

#include "NavigationEngineLib/dxf/DxfGroup.h"
#include "NavigationEngineLib/dxf/DxfRecords.h"
#include "SharedLib/file/FileCE.h"

namespace Plimvar {

constexpr uint32_t kDxfAborted = 0x81060001;         // the progress callback stopped the read; no file
constexpr uint32_t kDxfNotDxf = 0x81060259;          // the start of the file is not DXF
constexpr uint32_t kDxfBadValue = 0x8106025a;        // a value could not be read, or the code has none
constexpr uint32_t kDxfBadGroupCode = 0x8106025b;    // a group code could not be read, or is out of range
constexpr uint32_t kDxfUnknownTable = 0x8106025c;    // a TABLES entry names no known table
constexpr uint32_t kDxfSectionMissing = 0x8106025e;  // a later section came first
constexpr uint32_t kDxfOutOfMemory = 0x8007000E;     // the design memory budget refused a record

enum EDxfFormat : int32_t {
  eDxfFormatUnknown = 0,
  eDxfFormatBinary = 1,
  eDxfFormatCRLF = 2,
  eDxfFormatLF = 3,
  eDxfFormatCR = 4,
};

class CDxfReader {
 public:
  static constexpr int kGroupCodes = 1080;
  static constexpr int kHashSlots = 160;
  static constexpr size_t kMaxString = 255;

  // Returns nonzero to abort the read; `consumed` is the bytes read so far.
  using ProgressCallback = int (*)(void* user, uint64_t consumed);

  // `format` 0 detects the format; any other value is taken as the file's format.
  CDxfReader(const char* path, uint32_t bufferSize, int32_t twoDimensional, int32_t format);
  virtual ~CDxfReader();
  CDxfReader(const CDxfReader&) = delete;
  CDxfReader& operator=(const CDxfReader&) = delete;

  // Detects the format, builds the tables and reads the HEADER section (a missing one is fine).
  uint32_t ReadHeader();
  // TABLES, BLOCKS and ENTITIES, calling the callbacks as it goes.
  uint32_t ReadSections();
  // In percent mode the callback hears each whole percentage once; the look-ahead of
  // GetFirstEntityPoint reports none.
  void SetProgressCallback(ProgressCallback callback, void* user, bool percentMode);

  // Reads the next group into the current group (GetCurrentGroup).
  void ReadGroup(uint32_t& error);
  void FindSection(int32_t section, uint32_t& error);
  void ReadRecord(CDxfBaseEntity& record, uint32_t& error);
  void SkipRecord(uint32_t& error);

  // The integer percentage of `consumed` in `length`, in 64-bit arithmetic.
  static uint32_t ProgressPercent(uint64_t consumed, uint64_t length);
  // The keyword hash of a text; 161 for texts it does not place.
  static int32_t KeywordHash(const std::string& text);
  int32_t LookupKeyword(const std::string& text);

  // False when the file could not be opened at construction.
  bool IsFileOpen() const;
  int32_t GetFormat() const { return m_nFormat; }
  bool HasTwoByteGroupCodes() const { return m_bTwoByteCodes; }
  const CDxfGroup& GetCurrentGroup() const { return m_group; }

  virtual CDxfPoint GetExtentsMin() const;
  virtual CDxfPoint GetExtentsMax() const;
  virtual CDxfPoint GetFirstEntityPoint();
  virtual CDxfPoint TransformPoint(const CDxfPoint& point) const { return point; }
  virtual uint64_t GetGroupCount() const { return m_nGroupCount; }
  virtual uint64_t GetBytesRead() const { return m_nBytesConsumed; }
  virtual void SetPointDisplayMode(int32_t value) { m_nPointDisplayMode = value; }
  virtual int32_t GetPointDisplayMode() const { return m_nPointDisplayMode; }
  virtual void SetPointDisplaySize(double value) { m_dPointDisplaySize = value; }
  virtual double GetPointDisplaySize() const { return m_dPointDisplaySize; }
  virtual bool IsBinary() const { return m_nFormat == eDxfFormatBinary; }

 protected:
  // A header variable that the reader does not handle; the base skips its groups.
  virtual uint32_t ReadHeaderVariable(const std::string& name);

  // Table readers, one a table name; all but the four named ones skip the table.
  virtual uint32_t ReadLineTypeTable();
  virtual uint32_t ReadLayerTable();
  virtual uint32_t ReadStyleTable();
  virtual uint32_t ReadUcsTable();
  uint32_t SkipTable();

  virtual void OnLayerTableHead(int16_t) {}
  virtual void OnUcs(const CDxf_UCS&) {}
  virtual void OnStyle(const CDxf_STYLE&) {}
  virtual void OnLineType(const CDxf_LTYPE&) {}
  virtual void OnLayer(const CDxf_LAYER&) {}
  virtual void OnLineTypeTableHead(int16_t) {}
  virtual void OnLineTypeDash(const CDxf_LTYPE&, double /*length*/, bool /*dash*/) {}
  virtual void OnStyleTableHead(int16_t) {}
  virtual void OnUcsTableHead(int16_t) {}

  virtual uint32_t ReadBlock();
  // A non-zero code ends the read after the BLOCKS callback that caused it (they return nothing).
  virtual uint32_t GetBlockError() const { return 0; }
  virtual void OnBlockLwPolyline(const CDxfLWPolylineEntity&) {}
  virtual void OnBlockAttributeDefinition(const CDxfAttributeDefinitionEntity&) {}
  virtual void OnBlockSequenceEnd2D(const CDxf2DSequenceEnd&) {}
  virtual void OnBlockSequenceEnd(const CDxfSequenceEnd&) {}
  virtual void OnBlockVertex2D(const CDxf2DPolylineVertex&) {}
  virtual void OnBlockVertex(const CDxfPolylineVertex&) {}
  virtual void OnBlockPolyline2D(const CDxf2DPolylineStart&) {}
  virtual void OnBlockPolyline(const CDxfPolylineStart&) {}
  virtual void OnBlockText(const CDxfTextEntity&) {}
  virtual void OnBlockShape(const CDxfShapeEntity&) {}
  virtual void OnBlockInsert2D(const CDxf2DInsertEntity&) {}
  virtual void OnBlockInsert(const CDxfInsertEntity&) {}
  virtual void OnBlockSolid(const CDxfSolidEntity&) {}
  virtual void OnBlock3DFace(const CDxf3DFaceEntity&) {}
  virtual void OnBlockTrace(const CDxfTraceEntity&) {}
  virtual void OnBlockCircle2D(const CDxf2DCircleEntity&) {}
  virtual void OnBlockCircle(const CDxfCircleEntity&) {}
  virtual void OnBlockArc2D(const CDxf2DArcEntity&) {}
  virtual void OnBlockArc(const CDxfArcEntity&) {}
  virtual void OnBlockLine2D(const CDxf2DLineEntity&) {}
  virtual void OnBlockLine(const CDxfLineEntity&) {}
  virtual void OnBlockPoint(const CDxfPointEntity&) {}
  virtual void OnBlockStart2D(const CDxf2DBlockStart&) {}
  virtual void OnBlockStart(const CDxfBlockStart&) {}

  // The ENTITIES callbacks may set `error` to a nonzero code to stop the read.
  virtual void OnLwPolyline(const CDxfLWPolylineEntity&, uint32_t&) {}
  virtual void OnAttribute(const CDxfAttributeEntity&, uint32_t&) {}
  virtual void OnSequenceEnd2D(const CDxf2DSequenceEnd&, uint32_t&) {}
  virtual void OnSequenceEnd(const CDxfSequenceEnd&, uint32_t&) {}
  virtual void OnVertex2D(const CDxf2DPolylineVertex&, uint32_t&) {}
  virtual void OnVertex(const CDxfPolylineVertex&, uint32_t&) {}
  virtual void OnPolyline2D(const CDxf2DPolylineStart&, uint32_t&) {}
  virtual void OnPolyline(const CDxfPolylineStart&, uint32_t&) {}
  virtual void OnText(const CDxfTextEntity&, uint32_t&) {}
  virtual void OnShape(const CDxfShapeEntity&, uint32_t&) {}
  virtual void OnInsert2D(const CDxf2DInsertEntity&, uint32_t&) {}
  virtual void OnInsert(const CDxfInsertEntity&, uint32_t&) {}
  virtual void OnSolid(const CDxfSolidEntity&, uint32_t&) {}
  virtual void On3DFace(const CDxf3DFaceEntity&, uint32_t&) {}
  virtual void OnTrace(const CDxfTraceEntity&, uint32_t&) {}
  virtual void OnCircle2D(const CDxf2DCircleEntity&, uint32_t&) {}
  virtual void OnCircle(const CDxfCircleEntity&, uint32_t&) {}
  virtual void OnArc2D(const CDxf2DArcEntity&, uint32_t&) {}
  virtual void OnArc(const CDxfArcEntity&, uint32_t&) {}
  virtual void OnLine2D(const CDxf2DLineEntity&, uint32_t&) {}
  virtual void OnLine(const CDxfLineEntity&, uint32_t&) {}
  virtual void OnPoint(const CDxfPointEntity&, uint32_t&) {}

  bool IsTwoDimensional() const { return m_nTwoDimensional != 0; }
  int32_t GetCurrentSection() const { return m_nSection; }

 private:
  uint32_t DetectFormat();
  void BuildKeywordHash();
  void BuildValueTypes();
  void AdjustValueTypes();
  void SetTypes(int first, int last, uint8_t type);

  bool ReadLine(std::string& line);
  bool ReadGroupCode(int32_t& code);
  bool ReadValue();
  bool ReadBinaryString(std::string* value);
  bool ReadBytes(void* data, uint32_t size);
  bool SkipBytes(uint32_t size);
  void CountProgress(uint32_t& error);

  void ReadPointGroups(double* point, uint32_t& error);
  uint32_t ReadTablesSection();
  uint32_t ReadBlocksSection();
  uint32_t ReadEntitiesSection();
  // A table of entries of one keyword `token`, whose head reports group `headCode`.
  template <typename Entry, typename Head, typename Deliver>
  uint32_t ReadEntryTable(int32_t token, int32_t headCode, Head&& head, Deliver&& deliver);
  // Feeds a table entry its groups up to the first code 0 (or 49 when `stopAtDash`).
  void ReadTableEntry(CDxfTableEntry& entry, bool stopAtDash, uint32_t& error);
  // Reads one ENTITIES record of the current keyword and calls its callback.
  void ReadEntity(int32_t token, uint32_t& error);
  void ReadBlockEntity(int32_t token, uint32_t& error);
  // After a record was fed: the over-budget check.
  void CheckRecord(const CDxfBaseEntity& record, uint32_t& error);

  // A skipped group carries no value of its own (its fields hold an earlier group's): records
  // never see it, so a Z skipped in 2D mode stays 0.
  static bool IsSkipped(const CDxfGroup& group) { return group.m_nValueType >= 5; }
  static bool IsEnd(const CDxfGroup& group) {
    return group.m_nCode == 0 && (group.m_nToken == eDxfEndSection || group.m_nToken == eDxfEof);
  }

  int32_t m_nTwoDimensional;
  int32_t m_nFormat;
  bool m_bTwoByteCodes = true;
  int32_t m_nKeywordHash[kHashSlots];
  uint8_t m_nValueTypes[kGroupCodes];
  bool m_bHashMode = false;
  std::unique_ptr<CFileCE> m_pFile;
  uint64_t m_nFileLength = 0;
  uint64_t m_nBytesConsumed = 0;
  uint32_t m_nLastPercent = 0;
  uint64_t m_nGroupCount = 0;
  double m_dExtMin[3] = {0, 0, 0};
  double m_dExtMax[3] = {0, 0, 0};
  double m_dLimMin[3] = {0, 0, 0};
  double m_dLimMax[3] = {0, 0, 0};
  CDxfGroup m_group;
  bool m_bPushBack = false;
  int32_t m_nSection = -1;
  ProgressCallback m_pfnProgress = nullptr;
  void* m_pProgressUser = nullptr;
  bool m_bPercentMode = false;
  bool m_bLookingAhead = false;  // GetFirstEntityPoint is reading ahead of the read
  int32_t m_nPointDisplayMode = 0;
  double m_dPointDisplaySize = 0;
  std::string m_strLine;
};

}  // namespace Plimvar

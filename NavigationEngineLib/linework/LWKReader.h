#pragma once
// Reads one linework stream: the 18-byte header, then one record per entity up to the end record.
// Each record header names the entity type and its attribute flags (one byte before version 5:
// type in bits 0..4, flags 0..2 in bits 5..7; from version 5 two bytes), an optional 16-bit
// identifier follows, then the entity's own body. Every finished entity goes to AddEntity.
//
// Streams come from the card: a short read anywhere, a record type above 8, and a stream that
// ends without its end record all give "File invalid", so a cut-off file never stands for the
// whole design. The abort check runs before the first record and then every 11th; the memory
// check every 21st record or after 51200 bytes, against the design memory budget.

#include <cstdint>

#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CGraphicalEntityStore;

class CLWKReaderBase {
 public:
  // Free budget below this ends a read as out of memory.
  static constexpr uint64_t kMinimumFreeMemory = 307200;
  static constexpr uint64_t kMemoryCheckBytes = 51200;
  static constexpr int kRecordEnd = 8;

  CLWKReaderBase() = default;
  virtual ~CLWKReaderBase() = default;
  CLWKReaderBase(const CLWKReaderBase&) = delete;
  CLWKReaderBase& operator=(const CLWKReaderBase&) = delete;

  // Reads the stream; the status is also kept.
  LWKReadError::ERR ReadLinework(CSimpleStream& stream, const EntityAbortCallback& abort);

  LWKReadError::ERR GetStatus() const { return m_eStatus; }
  bool AllHaveStations() const { return m_bAllHaveStations; }
  bool AllHaveElevations() const { return m_bAllHaveElevations; }
  const CLineworkStreamHeader& GetStreamHeader() const { return m_header; }
  const CIntegerSpace& GetIntegerSpace() const { return m_space; }
  // Entities the add operation took with status 0.
  uint64_t GetEntityCount() const { return m_nEntities; }

 protected:
  // Takes over the entity's reference whatever it answers; any status but 0 ends the read.
  virtual LWKReadError::ERR AddEntity(CGraphicalEntity* entity) = 0;

 private:
  LWKReadError::ERR ReadRecords(CSimpleStream& stream, const EntityAbortCallback& abort);

  bool m_bAllHaveStations = true;
  bool m_bAllHaveElevations = true;
  CLineworkStreamHeader m_header;
  LWKReadError::ERR m_eStatus = LWKReadError::eFileInvalid;
  CIntegerSpace m_space;
  uint64_t m_nEntities = 0;
};

// Reads into an entity store (not owned).
class CLWKReader : public CLWKReaderBase {
 public:
  explicit CLWKReader(CGraphicalEntityStore& store) : m_store(store) {}

 protected:
  LWKReadError::ERR AddEntity(CGraphicalEntity* entity) override;
  CGraphicalEntityStore& GetStore() { return m_store; }

 private:
  CGraphicalEntityStore& m_store;
};

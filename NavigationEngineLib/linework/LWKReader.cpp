/*
 * Turns a linework stream into entities, one record per turn of a single loop that ends at the end
 * record or the first error. ReadRecords decodes the record header and lets the entity read its
 * own body, then hands it to the virtual AddEntity, which decides where entities go. Entities
 * added before an error stay with the receiver, so the status must be checked before they are
 * used.
 */
#include "NavigationEngineLib/linework/LWKReader.h"

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/storage/SimpleStream.h"

namespace {

using LWKReadError::ERR;

// Bit 3 fits only in the two-byte record header; the one-byte form has room for flags 0 to 2.
constexpr uint8_t kHasCrossSlopes = 0x08;
constexpr int kAbortInterval = 10;
constexpr int kMemoryInterval = 20;

bool FreeMemoryIsLow() {
  const uint64_t limit = CDesignMemoryBudget::GetLimit();
  const uint64_t used = CDesignMemoryBudget::GetUsed();
  // The first test keeps the unsigned subtraction from wrapping once the budget is overdrawn. With
  // a limit of 1000000 and 700000 used, 300000 is left, which is below 307200 and counts as low.
  return used >= limit || limit - used < CLWKReaderBase::kMinimumFreeMemory;
}

}  // namespace

ERR CLWKReaderBase::ReadLinework(CSimpleStream& stream, const EntityAbortCallback& abort) {
  // The entities call the check unconditionally.
  m_eStatus = abort ? ReadRecords(stream, abort) : ReadRecords(stream, [] { return 0; });
  return m_eStatus;
}

ERR CLWKReaderBase::ReadRecords(CSimpleStream& stream, const EntityAbortCallback& abort) {
  if (!ReadLineworkStreamHeader(stream, &m_header) || !m_header.HasValidTag()) return LWKReadError::eFileInvalid;
  m_space = CIntegerSpace(m_header.m_nOriginX, m_header.m_nOriginY);
  const bool twoByteHeaders = m_header.m_nVersion >= CLineworkStreamHeader::kTwoByteRecordVersion;

  ULONGLONG lastMemoryCheck = stream.GetBytesRead();
  int abortCounter = 0;
  int memoryCounter = 0;
  m_nEntities = 0;
  for (;;) {
    uint8_t recordHeader[2] = {0, 0};
    // A stream must end with its end record: one cut short is not the whole of its linework.
    if (!stream.Read(recordHeader, twoByteHeaders ? 2 : 1)) return LWKReadError::eFileInvalid;
    int type = recordHeader[0];
    uint8_t flags = recordHeader[1];
    if (!twoByteHeaders) {
      // For example, 0x23 is type 3 with flags 1.
      type = recordHeader[0] & 0x1F;
      flags = recordHeader[0] >> 5;
    }
    // The end record is recognised before its flags are looked at, so it cannot clear the station
    // and elevation marks below.
    if (type == kRecordEnd) return m_nEntities == 0 ? LWKReadError::eFileEmpty : LWKReadError::eNoError;

    if ((flags & kLineworkHasStations) == 0) m_bAllHaveStations = false;
    if ((flags & kLineworkHasElevations) == 0) m_bAllHaveElevations = false;

    if (abortCounter == 0) {
      const int result = abort();
      if (result != 0) return static_cast<ERR>(result);
      abortCounter = kAbortInterval;
    } else {
      --abortCounter;
    }

    // A check forced by the byte count leaves the record counter as it is, so large records add
    // checks without delaying the regular ones.
    if (memoryCounter == 0 || stream.GetBytesRead() - lastMemoryCheck > kMemoryCheckBytes) {
      lastMemoryCheck = stream.GetBytesRead();
      if (FreeMemoryIsLow()) return LWKReadError::eOutOfMemory;
      if (memoryCounter == 0) memoryCounter = kMemoryInterval;
    } else {
      --memoryCounter;
    }

    uint16_t identifier = 0;
    if ((flags & kLineworkHasIdentifier) != 0) {
      uint8_t bytes[2];
      if (!stream.Read(bytes, 2)) return LWKReadError::eFileInvalid;
      // Low byte first: 0x34 0x12 gives 0x1234.
      identifier = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
    if (type > kRecordEnd - 1) return LWKReadError::eFileInvalid;

    CGraphicalEntity* entity = CreateLineworkEntity(type, flags, (flags & kHasCrossSlopes) != 0);
    if (!entity) return LWKReadError::eOutOfMemory;
    const ERR status = entity->ReadRecord(abort, stream);
    if (status == LWKReadError::eIgnoreEntity) {
      // An entity that was not handed to AddEntity still belongs to this loop, so it is released
      // here.
      CGraphicalEntity::Release(entity);
      continue;
    }
    if (status != LWKReadError::eNoError) {
      CGraphicalEntity::Release(entity);
      return status;
    }
    entity->SetID(identifier);
    const ERR added = AddEntity(entity);
    // No release here, since AddEntity has taken the reference even when it fails.
    if (added != LWKReadError::eNoError) return added;
    ++m_nEntities;
  }
}

ERR CLWKReader::AddEntity(CGraphicalEntity* entity) {
  m_store.AddEntity(entity);
  return LWKReadError::eNoError;
}

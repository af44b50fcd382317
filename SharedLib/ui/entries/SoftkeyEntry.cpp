#include "SharedLib/ui/entries/SoftkeyEntry.h"

#include "SharedLib/tables/DisplayTables.h"

namespace UI {

CSoftkeyEntry::CSoftkeyEntry(std::string caption, UINT bitmapId, int commandValue)
    : m_strCaption(std::move(caption)),
      m_nBitmapId(bitmapId ? MapDisplayResourceId(bitmapId) : 0),
      m_nCommandValue(commandValue) {}

CSoftkeyEntry::~CSoftkeyEntry() = default;

}  // namespace UI

/*
 * Gives a message's scheme id, with 0 when it carries none.
 */
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"

#include "NavigationEngineLib/paging/PagingScheme.h"

DWORD CPagingSchemeMessage::GetSchemeId() const { return m_pScheme ? m_pScheme->GetId() : 0; }

/*
 * The base is constructed with an empty caption and the key F1 + position (2 gives F3); the loaded
 * text and its colour follow in the constructor body.
 */
#include "SharedLib/ui/controls/SoftkeyButton.h"

#include "SharedLib/platform/ResourceString.h"

CSoftkeyButton::CSoftkeyButton(UINT captionId, int position, COLORREF textColour)
    : CQM_SoftkeyButton(std::string(), VK_F1 + static_cast<UINT>(position)),
      m_strCaptionText(LoadResourceStringOrEmpty(captionId)),
      m_nCaptionId(captionId),
      m_nPosition(position) {
  SetCaption(m_strCaptionText, textColour);
}

#pragma once
// The program's soft-key button: a toolkit soft key at a position 0 to 5 (F1 + position) whose
// caption comes from a string resource.

#include <string>

#include "SharedLib/ui/SoftkeyButton.h"

class CSoftkeyButton : public CQM_SoftkeyButton {
 public:
  // A missing string gives an empty caption.
  CSoftkeyButton(UINT captionId, int position, COLORREF textColour);

  UINT GetCaptionId() const { return m_nCaptionId; }
  int GetPosition() const { return m_nPosition; }
  const std::string& GetCaptionText() const { return m_strCaptionText; }

 private:
  std::string m_strCaptionText;
  UINT m_nCaptionId;
  int m_nPosition;
};

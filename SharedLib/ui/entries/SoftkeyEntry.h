#pragma once
// One soft key of an entry dialog: its caption, picture and command value, and what pressing and
// releasing it does. The dialog owns it and binds it to the panel's button of its position; the
// button is shared with the panel.

#include <memory>
#include <string>

#include "host/win/WinTypes.h"

class CWnd;
class CQM_SoftkeyButton;

namespace UI {

class CSoftkeyEntry {
 public:
  // bitmapId: a bitmap resource, 0 for none; kept as the fitted display's substitute for it.
  // An empty caption with no bitmap makes a blank soft key, which does nothing.
  CSoftkeyEntry(std::string caption, UINT bitmapId, int commandValue);
  virtual ~CSoftkeyEntry();
  CSoftkeyEntry(const CSoftkeyEntry&) = delete;
  CSoftkeyEntry& operator=(const CSoftkeyEntry&) = delete;

  // dialog: the dialog page the key belongs to.
  virtual void Pressed(CWnd& /*dialog*/) {}
  virtual void Released(CWnd& /*dialog*/) {}
  virtual bool CanCancel() { return true; }

  void Bind(std::shared_ptr<CQM_SoftkeyButton> button) { m_pButton = std::move(button); }
  const std::shared_ptr<CQM_SoftkeyButton>& GetButton() const { return m_pButton; }
  const std::string& GetCaption() const { return m_strCaption; }
  UINT GetBitmapId() const { return m_nBitmapId; }
  int GetCommandValue() const { return m_nCommandValue; }
  bool IsBlank() const { return m_strCaption.empty() && m_nBitmapId == 0; }

 private:
  std::shared_ptr<CQM_SoftkeyButton> m_pButton;
  std::string m_strCaption;
  UINT m_nBitmapId;
  int m_nCommandValue;
};

// A soft key without caption, picture or command value.
class CBlankSoftkeyEntry : public CSoftkeyEntry {
 public:
  CBlankSoftkeyEntry() : CSoftkeyEntry(std::string(), 0, 0) {}
};

}  // namespace UI

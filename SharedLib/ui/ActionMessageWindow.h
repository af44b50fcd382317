#pragma once
// A short "working" message over a dialog or the main window while the UI thread does something
// that takes a moment. It stays up for at least the minimum time that Hide is given, counted on
// the program tick from the last Show: a message that has not had its time yet is removed later
// by a one-shot window timer, so that Hide never holds the UI thread. The message outlives its
// owner when the owner is deleted first, and goes at the end of its time all the same. The
// timer runs on the timeout thread over the program tick.
//
// The shown messages form one list of the program, most recently shown last; a message leaves
// it when it really goes off the screen. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "host/mfc/Wnd.h"

class CActionMessage;

class CActionMessageWindow {
 public:
  // Over the parent's whole client area, as a pop-up (mode 2). Not shown.
  explicit CActionMessageWindow(CWnd* parent);
  // area: in the parent's client coordinates; mode as for the flashing message window.
  CActionMessageWindow(CWnd* parent, const RECT& area, int mode);
  // A shown message is hidden with a minimum of 1000 ms.
  ~CActionMessageWindow();
  CActionMessageWindow(const CActionMessageWindow&) = delete;
  CActionMessageWindow& operator=(const CActionMessageWindow&) = delete;

  // 0xC0C0C0 fills the box with the parent's background colour. The message and what lies under it are painted
  // before Show returns. Showing again changes the texts and restarts the minimum time.
  void Show(const std::string& text, const std::string& secondary, COLORREF background = 0xC0C0C0);
  void ShowText(UINT textId);
  void ShowTexts(UINT textId, UINT secondaryId);
  // Removes the message once `minimumMs` have passed since it was shown: at once when they
  // have, otherwise at the end of that time.
  void Hide(DWORD minimumMs);
  // The message is on the screen (also while it waits for the end of its minimum time).
  bool IsShown() const;
  // Called once when the shown message goes off the screen, also after its owner has gone.
  void WhenRemoved(std::function<void()> removed);
  void Invalidate();
  void Update();
  void GetTexts(std::string* text, std::string* secondary) const;

  // The texts of the most recently shown message still on the screen; false when there is none.
  static bool GetTopmostShownTexts(std::string* text, std::string* secondary);
  // How many messages wait for the end of their minimum time, those whose owner has gone
  // included: each goes when its removal timer comes.
  static size_t GetPendingRemovalCount();

 private:
  CActionMessage* m_pMessage;  // deletes itself instead when it outlives this object
};

#pragma once
// The parts an entry dialog is assembled from. An entry owns one concern of a dialog screen (a
// caption, an edit bound to a setting, a live read-out, a request to a device); the dialog
// forwards its framework events to its entries in the order they were added and asks them, one
// after the other, whether it may proceed, cancel or use a soft key. UI thread only.
//
// Ownership: the dialog owns its entries; an entry shares its change callback with whoever else
// holds it.

#include <memory>

class CWnd;
class CDataExchange;

namespace UI {

// Told once something the user edited has been applied.
class CSomethingChanged {
 public:
  virtual ~CSomethingChanged() = default;
  virtual void Changed() = 0;
};

// The dialog as its entries see it during OK: an entry that has finished its proceed step calls
// Proceed once; one that gives up calls Abort, which ends the dialog without applying anything.
class CProceedObject {
 public:
  virtual void Proceed() = 0;
  virtual void Abort() = 0;
  // Asked by an entry whose late step has succeeded, before it proceeds: whether every entry of
  // the dialog still agrees (an entry that refuses tells the user why itself).
  virtual bool CanAllProceed() { return true; }

 protected:
  ~CProceedObject() = default;
};

class CEntry {
 public:
  // changed: the entry's own change callback, may be null.
  explicit CEntry(std::shared_ptr<CSomethingChanged> changed = nullptr) : m_pChanged(std::move(changed)) {}
  virtual ~CEntry() = default;
  CEntry(const CEntry&) = delete;
  CEntry& operator=(const CEntry&) = delete;

  // After every entry has finished its proceed step.
  virtual void Apply() {}
  // Before any proceed step; an entry that answers false tells the user why itself.
  virtual bool CanProceed() { return true; }
  virtual bool CanCancel() { return true; }
  // position: 0 for F1.
  virtual bool CanUseSoftkey(int /*position*/) { return true; }
  virtual bool HasChanged() { return false; }
  // The dialog is cancelled: the entry forgets its edits.
  virtual void Discard() {}
  // A wizard moves on from the page, and comes back to it.
  virtual void SaveState() {}
  virtual void RestoreState() {}
  virtual void OnDialogDestroyed() {}
  // The entry's proceed step: at once here. An asynchronous entry keeps the proceed object and
  // calls it later, on the UI thread, while the dialog is still open.
  virtual void Proceed(CProceedObject* proceed) { proceed->Proceed(); }
  // The dialog window exists and is initialised.
  virtual void Initialise(CWnd* dialog) { m_pDialog = dialog; }
  virtual void Show(bool /*show*/) {}
  // Calls the entry's change callback when the entry has changed.
  virtual void NotifyIfChanged() {
    if (HasChanged() && m_pChanged) m_pChanged->Changed();
  }
  // During the dialog's data exchange: an entry that wraps a control subclasses it here.
  virtual void DoDataExchange(CDataExchange* /*exchange*/) {}

  // The window Initialise was given; null before.
  CWnd* GetDialog() const { return m_pDialog; }

 private:
  CWnd* m_pDialog = nullptr;
  std::shared_ptr<CSomethingChanged> m_pChanged;
};

}  // namespace UI

#pragma once
// The entry dialog: a dialog page assembled from entries and soft-key entries, which forwards the
// framework's events to its entries in the order they were added and runs one cycle for OK:
// every entry must agree to proceed, then every entry runs its proceed step (which may finish
// later, when a device answers), and only when the last one has finished are all values applied,
// the changes reported and the dialog ended with IDOK. A dialog without entries has nothing to
// proceed, so OK leaves it open (Esc closes it); a dialog that gives OK a meaning of its own
// handles OK itself. An entry's Abort ends it with IDCANCEL and applies nothing. Cancel asks the
// entries, asks the operator when something was edited, and discards every entry's edits.
//
// Page is the concrete dialog class (what the adding calls return, for chaining); Base the page
// class it stands on, a soft-key dialog through the window adapter, so that the dialog can also
// receive bus messages on the UI thread. UI thread only.
//
// Once a cycle has started, a further OK starts nothing until it ends; once the dialog has ended
// (OK, cancel, abort, shutdown or its window gone), a late Proceed or Abort from an entry is
// ignored. The dialog owns its entries and soft-key entries and deletes them in the order they
// were added, entries first.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"

namespace UI {

// The soft keys a stand-alone dialog can fill; a wizard page keeps the last two for its arrows.
constexpr unsigned kStandaloneSoftkeyCapacity = 6;
constexpr unsigned kWizardSoftkeyCapacity = 4;

// The operator's question before edits are thrown away.
inline constexpr char kAbandonChangesTitle[] = " ";
inline constexpr char kAbandonChangesText[] = "Are you sure you want to abandon all changes?";
inline constexpr char kAbandonChangesWhatToDo[] = "Press OK to close without saving changes, or press Esc to cancel.";

template <class Page, class Base>
class CSmartDialog : public Base, public CProceedObject {
 public:
  using CBlankSoftkeyEntry = UI::CBlankSoftkeyEntry;

  // changed: the dialog's change callback, may be null.
  CSmartDialog(UINT dialogId, std::shared_ptr<CSomethingChanged> changed,
               unsigned softkeyCapacity = kStandaloneSoftkeyCapacity)
      : Base(dialogId, nullptr), m_pChanged(std::move(changed)), m_uSoftkeyCapacity(softkeyCapacity) {}

  ~CSmartDialog() override {
    for (auto& entry : m_vecEntries) entry.reset();
    for (auto& softkey : m_vecSoftkeys) softkey.reset();
  }

  // Entries are added once, before the dialog is shown.
  Page& AddEntry(std::unique_ptr<CEntry> entry) {
    if (entry) m_vecEntries.push_back(std::move(entry));
    return Self();
  }

  // Appends the soft key at the next position and binds it to that button (caption, and the
  // bitmap and command value when not 0); when every position is taken the entry is deleted.
  Page& AddSoftkey(std::unique_ptr<CSoftkeyEntry> entry) {
    if (!entry || m_vecSoftkeys.size() >= m_uSoftkeyCapacity) return Self();
    const int position = static_cast<int>(m_vecSoftkeys.size());
    BindToButton(*entry, position);
    if (entry->GetCommandValue() != 0 && entry->GetButton())
      entry->GetButton()->SetCommandValue(entry->GetCommandValue());
    m_vecSoftkeys.push_back(std::move(entry));
    return Self();
  }

  // Appends up to `count` blank soft keys, stopping when every position is taken.
  Page& AddBlankSoftkeys(unsigned count) {
    for (unsigned i = 0; i < count && m_vecSoftkeys.size() < m_uSoftkeyCapacity; ++i)
      AddSoftkey(std::make_unique<CBlankSoftkeyEntry>());
    return Self();
  }

  // Replaces the soft key at a position already filled (the old entry is deleted) and binds the
  // new one to that button: caption, and the bitmap when not 0; the command value stays. At a
  // position not filled nothing changes and the entry is deleted.
  Page& SetSoftkey(unsigned position, std::unique_ptr<CSoftkeyEntry> entry) {
    if (!entry || position >= m_vecSoftkeys.size()) return Self();
    m_vecSoftkeys[position].reset();
    BindToButton(*entry, static_cast<int>(position));
    m_vecSoftkeys[position] = std::move(entry);
    return Self();
  }

  size_t GetSoftkeyCount() const { return m_vecSoftkeys.size(); }
  CSoftkeyEntry* GetSoftkey(unsigned position) const {
    return position < m_vecSoftkeys.size() ? m_vecSoftkeys[position].get() : nullptr;
  }
  // From the end of the window's initialisation until the dialog ends.
  bool IsOpen() const { return m_bOpen; }
  // Proceed steps of the running OK that have not finished; 0 when none runs.
  int GetPendingProceedCount() const { return m_bProceeding ? m_nPendingProceeds : 0; }

  virtual bool HasChanges() {
    for (const auto& entry : m_vecEntries)
      if (entry->HasChanged()) return true;
    return false;
  }
  virtual bool CanCancel() {
    for (const auto& entry : m_vecEntries)
      if (!entry->CanCancel()) return false;
    for (const auto& softkey : m_vecSoftkeys)
      if (!softkey->CanCancel()) return false;
    return true;
  }
  virtual void ApplyAll() {
    for (const auto& entry : m_vecEntries) entry->Apply();
  }
  virtual void DiscardAll() {
    for (const auto& entry : m_vecEntries) entry->Discard();
  }
  // Each changed entry tells its own callback; then the dialog's callback hears once when any
  // entry changed.
  virtual void NotifyChanges() {
    bool anyChanged = false;
    for (const auto& entry : m_vecEntries) {
      if (entry->HasChanged()) anyChanged = true;
      entry->NotifyIfChanged();
    }
    if (anyChanged && m_pChanged) m_pChanged->Changed();
  }

  // CProceedObject: counted only while an OK cycle runs.
  void Proceed() override {
    if (!m_bProceeding) return;
    if (--m_nPendingProceeds > 0) return;
    m_bProceeding = false;
    OnAllProceeded();
  }
  void Abort() override {
    if (!m_bOpen) return;
    End(IDCANCEL);
  }

  void OnOK() override {
    if (!m_bOpen || m_bProceeding) return;
    for (const auto& entry : m_vecEntries)
      if (!entry->CanProceed()) return;
    // Without entries nothing proceeds, so OK does nothing: Esc is the way out.
    if (m_vecEntries.empty()) return;
    m_nPendingProceeds = static_cast<int>(m_vecEntries.size());
    m_bProceeding = true;
    // An entry that aborts ends the cycle: the entries after it start no step of their own.
    for (size_t i = 0; i < m_vecEntries.size() && m_bProceeding; ++i) m_vecEntries[i]->Proceed(this);
  }

  void OnCancel() override {
    if (!m_bOpen || !CanCancel()) return;
    if (HasChanges()) {
      const int answer = ShowMessageBoxStrings(kAbandonChangesTitle, kAbandonChangesText, kAbandonChangesWhatToDo);
      // Esc, or the shutdown closed the box: the dialog and its edits stay. The dialog may also
      // have ended while the box was up.
      if (answer != IDOK || !m_bOpen) return;
    }
    DiscardAll();
    End(IDCANCEL);
  }

  // True when no entry refuses to proceed (asked in order, stopping at the first refusal).
  bool CanAllProceed() override {
    for (const auto& entry : m_vecEntries)
      if (!entry->CanProceed()) return false;
    return true;
  }

  void SoftkeyPressed(int position) override { UseSoftkey(position, true); }
  void SoftkeyReleased(int position) override { UseSoftkey(position, false); }

  void DoDataExchange(CDataExchange* exchange) override {
    Base::DoDataExchange(exchange);
    for (const auto& entry : m_vecEntries) entry->DoDataExchange(exchange);
  }
  void OnAfterInit() override {
    Base::OnAfterInit();
    m_bOpen = true;
    m_bProceeding = false;
    for (const auto& entry : m_vecEntries) entry->Initialise(this);
  }
  void OnShutdown() override {
    Closed();
    Base::OnShutdown();
  }
  void OnAfterDestroy() override {
    Closed();
    for (const auto& entry : m_vecEntries) entry->OnDialogDestroyed();
    Base::OnAfterDestroy();
  }

 protected:
  // Every proceed step of an OK cycle has finished (the cycle no longer counts as running): apply
  // all values, report the changes and end with IDOK. A wizard page moves on instead.
  virtual void OnAllProceeded() {
    ApplyAll();
    NotifyChanges();
    End(IDOK);
  }

  const std::vector<std::unique_ptr<CEntry>>& GetEntries() const { return m_vecEntries; }

  // Ends a running OK cycle and keeps the dialog open, as a menu does whose choice has run and
  // come back: a late Proceed from that cycle is ignored and the next OK starts a new one.
  void EndProceedCycle() {
    m_bProceeding = false;
    m_nPendingProceeds = 0;
  }

  // Ends the dialog with the result; late proceed steps are ignored from here on.
  void End(int result) {
    Closed();
    if (CQM_SoftkeyPropertySheet* sheet = this->GetSheet()) sheet->EndDialog(result);
  }

 private:
  Page& Self() { return static_cast<Page&>(*this); }

  void BindToButton(CSoftkeyEntry& entry, int position) {
    CSoftkeyButtonArray* buttons = this->GetSoftkeyButtons();
    std::shared_ptr<CQM_SoftkeyButton> button = buttons ? buttons->GetButton(position) : nullptr;
    entry.Bind(button);
    if (!button) return;
    button->SetCaption(entry.GetCaption(), 0);
    if (entry.GetBitmapId() != 0) button->SetBitmapId(entry.GetBitmapId());
  }

  void UseSoftkey(int position, bool pressed) {
    if (m_vecSoftkeys.empty()) return;
    for (const auto& entry : m_vecEntries)
      if (!entry->CanUseSoftkey(position)) return;
    if (position < 0 || static_cast<size_t>(position) >= m_vecSoftkeys.size()) return;
    CSoftkeyEntry& softkey = *m_vecSoftkeys[static_cast<size_t>(position)];
    if (softkey.IsBlank()) return;
    if (pressed)
      softkey.Pressed(*this);
    else
      softkey.Released(*this);
  }

  void Closed() {
    m_bOpen = false;
    m_bProceeding = false;
    m_nPendingProceeds = 0;
  }

  std::vector<std::unique_ptr<CEntry>> m_vecEntries;
  int m_nPendingProceeds = 0;
  std::shared_ptr<CSomethingChanged> m_pChanged;
  unsigned m_uSoftkeyCapacity;
  std::vector<std::unique_ptr<CSoftkeyEntry>> m_vecSoftkeys;
  // From the end of the window's initialisation until the dialog ends.
  bool m_bOpen = false;
  // An OK cycle waits for proceed steps.
  bool m_bProceeding = false;
};

}  // namespace UI

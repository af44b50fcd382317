#pragma once
// The operator options list: which menu items, soft keys and screens the machine operator may
// use. A manager (the program in manager mode) sees everything but the view options and marks,
// option by option, what operators get. The options form a tree fixed by a static table (groups
// with members); a few options follow a default that the machine type decides.
//
// Flags: one byte per option id (0 to 228); bit 0 selected for operators, bit 1 follow the
// machine default (bit 0 is then ignored). Stored as the Common\Application blob
// OptionsConfigurationValues: header 0x0200 (16-bit little-endian) and the 229 flag bytes.
//
// Any thread may ask (the run screen's soft keys ask on every refresh); the UI thread loads,
// edits and changes the machine facts. Queries take one short lock and allocate nothing.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/win/WinTypes.h"

constexpr int kOperatorOptionCount = 229;
constexpr WORD kOperatorOptionsHeader = 0x0200;

// One record of the option table.
struct SOperatorOptionRecord {
  int m_nId = 0;
  BYTE m_bDefault = 0;  // 0 off, 1 on, 2 follow the machine default
  BYTE m_bLevel = 0;    // depth in the tree, 0 = a top group
  int m_nTextId = 0;    // shown in the operator options dialog; 0 = not shown there
  const SOperatorOptionRecord* m_pParent = nullptr;
};

// What the machine defaults and the start-up texts depend on.
struct SOperatorOptionsMachine {
  int m_nMachineType = 0;
  int m_nIntelligentCompaction = 0;  // IntelligentCompactionSetting
  int m_nControlBoxType = 1;
  int m_nBrand = 1;
  bool m_bAllowOnePointGPSBenching = false;
  // GetBrandStringId of the current brand (the identity when not given).
  std::function<UINT(UINT)> m_brandStringId;
};

class COperatorOptions {
 public:
  explicit COperatorOptions(const SOperatorOptionsMachine& machine);

  // Reads OptionsConfigurationValues and applies it; saves the defaults when nothing is stored.
  void Load();
  // Writes the whole list.
  void Save() const;
  // The stored form and its reading: a value of 2 bytes or fewer restores the defaults (true:
  // save them); another header loads nothing; the rest is copied up to the list's size from id
  // 0 on, and ids beyond the stored count keep their values.
  std::vector<BYTE> ToStoredForm() const;
  bool ApplyStoredForm(const std::vector<BYTE>& stored);

  // `list` becomes 229 bytes of the table's defaults (bit 0 of machine-default options set to
  // the machine default as well).
  void SetDefaults(std::vector<BYTE>* list) const;
  // A copy of the list with bit 0 of every machine-default entry set to the machine default.
  void ApplyMachineDefaults(std::vector<BYTE>* list) const;
  std::vector<BYTE> GetFlags() const;

  // Runs the options dialog over a copy (the effective values shown); the ids that differ after
  // OK, and the copy replaces the list when any do. The dialog answers false for Cancel.
  using COptionsEditor = std::function<bool(std::vector<BYTE>* flags)>;
  std::shared_ptr<std::vector<int>> Edit(const COptionsEditor& editor);

  bool IsSelected(int id) const;
  // The view options (121 to 125, 190, 192) follow the list even for the manager; in manager
  // mode every other option is enabled.
  bool IsEnabled(int id) const;
  // 0 outside manager mode or for a selected option; 255 otherwise (the manager sees which keys
  // operators do not get).
  unsigned int GetSoftkeyState(int id) const;

  void SetManagerMode(bool manager);
  bool IsManagerMode() const;
  // The machine changed: machine defaults follow at once, the list itself is not rewritten.
  void SetMachine(const SOperatorOptionsMachine& machine);

  // The table, in tree order, with the text ids of this run and the parent links.
  const std::vector<SOperatorOptionRecord>& GetRecords() const { return m_records; }
  const SOperatorOptionRecord* FindRecord(int id) const;

 private:
  bool MachineDefault(int id) const;
  bool IsSelectedLocked(int id) const;
  bool IsGroupEmpty(size_t recordIndex) const;
  void ClearText(int id);
  void SetText(int id, int textId);

  std::vector<SOperatorOptionRecord> m_records;
  std::array<short, kOperatorOptionCount> m_anRecordOf{};  // record index by id, -1 none
  std::array<BYTE, kOperatorOptionCount> m_abFlags{};
  SOperatorOptionsMachine m_machine;
  bool m_bManagerMode = false;
  mutable std::mutex m_lock;
};

// The process-wide list the program registers at start-up (null: none). The application's
// queries, the configuration list's entries and the shared option test all answer from it.
void SetProgramOperatorOptions(COperatorOptions* options);
COperatorOptions* GetProgramOperatorOptions();
// Every option off without a list.
bool IsOperatorOptionEnabledInList(int id);
bool IsOperatorOptionSelectedInList(int id);
unsigned int GetOperatorOptionSoftkeyStateInList(int id);

#pragma once
// Recording a point from the run screen or the configuration menu: the position is captured at
// the key press, the "Record Point" dialog lets the operator confirm or change the point name and
// code (with soft keys offering the recent names and codes) when it is wanted, and the point goes
// to the point store; a failure is reported in a message box. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/FreeStringEditEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"

class CActionMessageWindow;

namespace reporting {

class CPointStore;

// Runs the flow on the program's point store; `showDialog` asks for the dialog whatever the
// prompt setting says (the soft key held down, the menu entry).
void RecordPointCommand(bool showDialog);

class CRecordPointDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5246;
  static constexpr int kName = 3477;
  static constexpr int kCode = 3478;
  static constexpr int kPrompt = 3479;
  static constexpr int kHint = 3524;
  static constexpr DWORD kTransientMs = 1000;

  // The name edit: checked when the dialog is confirmed (blank, too long, taken), stored in
  // RecordedPointsNextName when it is applied.
  class CNameEntry : public UI::CFreeStringEditEntry {
   public:
    CNameEntry(std::shared_ptr<CPointStore> store);
    bool CanProceed() override;
    void Apply() override;
    // The message shown for the name, empty when it is accepted; a taken name's free name is
    // written into `freeName`.
    static std::string Validate(const std::string& typed, const CPointStore& store, std::string* freeName);
    void SetText(const std::string& text);

   private:
    std::shared_ptr<CPointStore> m_pStore;
  };

  explicit CRecordPointDialog(std::shared_ptr<CPointStore> store);
  ~CRecordPointDialog() override;

  // The whole flow: capture, the dialog or the transient "Recording Point", record, errors.
  void RunRecordPoint(bool dialogRequired);
  // Once after each map-type change, otherwise the RecordedPointsAlwaysPrompt setting.
  bool ShouldPrompt();
  static void ShowRecordError(int reason);
  // Writes a chosen text into the name or the code edit.
  void SetEntryText(int control, const std::string& text);

  // The modal run; tests replace it.
  std::function<INT_PTR(CRecordPointDialog&)> m_runModal;

 private:
  std::shared_ptr<CPointStore> m_pStore;
  CNameEntry* m_pName = nullptr;
  UI::CFreeStringEditEntry* m_pCode = nullptr;
};

// The recent names or codes to choose from; the result is the chosen text.
class CPointStoreMRU : public UI::CStandaloneDialog {
 public:
  enum EMode { eNames, eCodes };
  static constexpr UINT kDialogId = 1108;
  static constexpr int kList = 989;
  static constexpr int kText = 896;

  // The soft key of the record-point dialog that opens the list; its list is a snapshot made
  // when the key is made.
  class CListSoftkey : public UI::CSoftkeyEntry {
   public:
    CListSoftkey(EMode mode, std::vector<std::string> list, CRecordPointDialog* owner);
    void Pressed(CWnd& dialog) override;
    const std::vector<std::string>& GetList() const { return m_list; }

   private:
    EMode m_mode;
    std::vector<std::string> m_list;
    CRecordPointDialog* m_pOwner;
  };

  CPointStoreMRU(EMode mode, std::vector<std::string> list);
  void OnOK() override;
  const std::string& GetResult() const { return m_strResult; }

 private:
  BOOL OnInitDialog() override;

  EMode m_mode;
  UI::CFreeListBoxEntry* m_pList = nullptr;
  std::vector<std::string> m_list;
  std::string m_strResult;
};

}  // namespace reporting

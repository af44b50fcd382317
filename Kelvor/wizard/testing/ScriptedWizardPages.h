#pragma once
// Test support: runs the machine configuration wizard's pages without windows. Each time a page is
// shown the script decides what the operator does there (choose, then Next, Back or Esc); the
// visits are recorded in order, and message boxes are answered from a queue (OK when empty) and
// recorded. Header-only.

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Kelvor/wizard/MachineConfigurationPages.h"
#include "Kelvor/wizard/MachineConfigurationWizard.h"
#include "host/dialog/DialogManager.h"

namespace wizard::testing {

enum class EPageAction { eNext, eBack, eCancel };

class CScriptedWizardPages : public CMachineConfigurationPageHost {
 public:
  using Script = std::function<EPageAction(CMachineConfigurationWizard&, CMC_PageBase&, int index)>;

  explicit CScriptedWizardPages(Script script = nullptr) : m_script(std::move(script)) {}

  int RunPage(CMachineConfigurationWizard& wizard, int index) override {
    CMC_PageBase& page = wizard.GetPage(index);
    page.InitialisePage();
    for (int guard = 0; guard < 50; ++guard) {
      m_visits.push_back(index);
      const EPageAction action = m_script ? m_script(wizard, page, index) : EPageAction::eNext;
      if (action == EPageAction::eBack) return wizard.Back();
      if (action == EPageAction::eCancel) {
        if (wizard.Cancel()) return eMCCancelled;
        continue;
      }
      if (!page.MayGoOn()) {
        ++m_refusals;
        return eMCCancelled;  // a refused Next ends the scripted run
      }
      const int result = wizard.Next();
      if (result != eMCBack) return result;
    }
    return eMCCancelled;
  }
  void HideAllPages() override { ++m_hides; }
  bool ConfirmAbandon() override {
    ++m_abandonQuestions;
    return m_bConfirm;
  }
  void ReportCommitFailure() override { ++m_commitFailures; }
  int ShowMessage(const std::string& title, const std::string& text, const std::string&) override {
    m_messages.push_back(title + ": " + text);
    if (m_answers.empty()) return IDOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }

  // The pages in the order of their first visit.
  std::vector<int> FirstVisits() const {
    std::vector<int> first;
    for (int index : m_visits)
      if (std::find(first.begin(), first.end(), index) == first.end()) first.push_back(index);
    return first;
  }

  Script m_script;
  std::vector<int> m_visits;
  std::vector<std::string> m_messages;
  std::deque<int> m_answers;
  bool m_bConfirm = true;
  int m_hides = 0, m_abandonQuestions = 0, m_commitFailures = 0, m_refusals = 0;
};

// Selects a value on a list page (nothing on other pages).
inline void Choose(CMC_PageBase& page, int value) {
  if (auto* list = dynamic_cast<CMC_EnumBaseDialog*>(&page)) list->SelectChoice(value);
}

}  // namespace wizard::testing

#pragma once
// What the machine configuration wizard runs of a page (CMC_PageBase, the base of every page),
// the summary lines the pages add to, and the chain of the 40 pages in order. The pages
// themselves are in MachineConfigurationPages.h, which defines the page chain and the base's
// record access; the wizard (MachineConfigurationWizard.h) needs only this.

#include <memory>
#include <string>
#include <vector>

struct CMachineConfiguration;
class CMachineConfigurationWizard;

enum class EMC_PageKind { eList, eName, eFixedSensors, eRangeLimit, eMounting, eFinish };

using CSummaryLines = std::vector<std::string>;

class CMC_PageBase {
 public:
  explicit CMC_PageBase(CMachineConfigurationWizard& wizard) : m_wizard(wizard) {}
  virtual ~CMC_PageBase() = default;
  CMC_PageBase(const CMC_PageBase&) = delete;
  CMC_PageBase& operator=(const CMC_PageBase&) = delete;

  virtual const char* GetClassName() const = 0;
  virtual EMC_PageKind GetKind() const { return EMC_PageKind::eList; }
  virtual std::string GetTitle() const = 0;
  // Builds the page's state from the record (each time the page is shown).
  virtual void InitialisePage() {}
  virtual bool IsApplicable() { return true; }
  virtual bool IsInSummary() { return IsApplicable(); }
  virtual void AddSummaryLines(CSummaryLines* /*labels*/, CSummaryLines* /*values*/) {}
  virtual void StoreSelection() = 0;
  // Next asked: true when the page may go on; a refusing page says why (message box or note).
  virtual bool MayGoOn() { return true; }
  // The line under the page's controls ("" for none).
  const std::string& GetNote() const { return m_strNote; }

 protected:
  // The wizard's record (defined with the pages).
  CMachineConfiguration& Record();
  CMachineConfigurationWizard& m_wizard;
  std::string m_strNote;
};

// The 40 pages in chain order.
std::vector<std::unique_ptr<CMC_PageBase>> CreateMachineConfigurationPages(CMachineConfigurationWizard& wizard);

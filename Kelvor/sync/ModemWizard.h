#pragma once
// The "Modem Settings" wizard of the set-up menu: the cellular modem's connection, either picked
// as location, provider and tariff plan from the service provider list (ServiceProviders.xml) or
// typed in by hand, then the SIM PIN and the line speed. Finishing asks the dial-up manager to
// connect with the new settings (ERASManagerEvent 0). UI thread.
//
// The list is read from the program's root folder, else from the internal disk's Data folder; a
// file larger than kMaxServiceProviderFileBytes is refused unread. Its plans hold the password in
// the stored, scrambled form ("hex:" text), which goes to the setting as it stands.

#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "host/mfc/Ctrls.h"
#include "settings/RegKey.h"
#include "settings/RegistryBlob.h"

namespace modem {

constexpr size_t kMaxServiceProviderFileBytes = 1024 * 1024;

// A document with a root element from the text; false for anything else.
bool ParseServiceProviders(const std::string& text, tinyxml2::XMLDocument& document);
// From the first of the two places that gives a document.
bool LoadServiceProviders(tinyxml2::XMLDocument& document);
// The child elements of the parent named `name` (exactly) that have a "name" attribute, in order;
// none without a parent.
std::vector<const tinyxml2::XMLElement*> NamedChildren(const tinyxml2::XMLElement* parent, const char* name);

// A plan's connection fields, with the defaults for missing attributes (or no plan).
struct SPlan {
  std::string m_strName = "default";
  std::string m_strDialString = "*99*1#";
  std::string m_strApn;
  std::string m_strUsername;
  CRegistryBlob m_password;
};
SPlan ReadPlan(const tinyxml2::XMLElement* plan);

// Builds and runs the wizard: 0 when there is no service provider list (a box says so),
// otherwise the wizard's result (1 finished).
int RunModemSettingsWizard();

// The tree of one list page; each item carries the element it was made from.
class CTreeCtrlEntry : public UI::CEntry {
 public:
  explicit CTreeCtrlEntry(int controlId) : m_nControlId(controlId) {}

  void DoDataExchange(CDataExchange* exchange) override;
  void Show(bool show) override;
  // A root-level item at the end, selected when its name is the stored value exactly.
  HTREEITEM Insert(const std::string& name, const tinyxml2::XMLElement* element, const std::string& stored);
  void Clear();
  // Null when nothing is selected.
  const tinyxml2::XMLElement* GetSelectedElement() const;
  CTreeCtrl& GetTree() { return m_tree; }

 private:
  const int m_nControlId;
  CTreeCtrl m_tree;
  std::vector<const tinyxml2::XMLElement*> m_vecElements;
};

class CCustomPage : public UI::CWizardPage {
 public:
  CCustomPage();
  // The operator chose to type the fields in (the page was shown and "Yes" is selected).
  bool IsCustomMode() const;

 private:
  UI::CFreeListBoxEntry* m_pList = nullptr;
};

class CListBoxPage : public UI::CWizardPage {
 public:
  static constexpr UINT kDialogId = 20663;
  static constexpr int kTree = 20664;

  CListBoxPage(const CCustomPage& custom, const char* heading, const char* elementName, const CRegEntryID& stored);
  void OnAfterInit() override;
  bool IsIncluded() override { return !m_custom.IsCustomMode(); }
  // The element of the selected item while the page is open; null otherwise.
  const tinyxml2::XMLElement* GetSelectedElement() const;
  CTreeCtrlEntry& GetTreeEntry() { return *m_pTree; }

 protected:
  virtual const tinyxml2::XMLElement* GetParentElement() const = 0;
  // The page's own storing when it proceeds, after its entries.
  virtual void Store() const;

  const CCustomPage& m_custom;
  const char* m_pszElementName;
  const CRegEntryID& m_storedId;
  CTreeCtrlEntry* m_pTree = nullptr;
};

class CLocationPage final : public CListBoxPage {
 public:
  CLocationPage(const CCustomPage& custom, const tinyxml2::XMLElement* root);

 protected:
  const tinyxml2::XMLElement* GetParentElement() const override { return m_pRoot; }

 private:
  const tinyxml2::XMLElement* m_pRoot;
};

class CProviderPage final : public CListBoxPage {
 public:
  CProviderPage(const CCustomPage& custom, const CLocationPage& location);

 protected:
  const tinyxml2::XMLElement* GetParentElement() const override { return m_location.GetSelectedElement(); }

 private:
  const CLocationPage& m_location;
};

class CPlanPage final : public CListBoxPage {
 public:
  CPlanPage(const CCustomPage& custom, const CProviderPage& provider);
  // Shown only for a provider with two or more plans.
  bool IsIncluded() override;
  // Stores the chosen plan's fields: the selected one when the page was shown, else the
  // provider's first plan, else the defaults. Nothing in custom mode.
  void StorePlan() const;

 protected:
  const tinyxml2::XMLElement* GetParentElement() const override { return m_provider.GetSelectedElement(); }
  // The plan page's storing also covers a run that skipped it, so the PIN page does it.
  void Store() const override {}

 private:
  const CProviderPage& m_provider;
};

class CCustomFieldsPage final : public UI::CWizardPage {
 public:
  static constexpr UINT kDialogId = 5415;
  explicit CCustomFieldsPage(const CCustomPage& custom);
  bool IsIncluded() override { return m_custom.IsCustomMode(); }

 private:
  const CCustomPage& m_custom;
};

class CPlanFieldsPage final : public UI::CWizardPage {
 public:
  explicit CPlanFieldsPage(const CCustomPage& custom, const CPlanPage& plan);
  bool IsIncluded() override { return !m_custom.IsCustomMode(); }

 private:
  const CCustomPage& m_custom;
};

}  // namespace modem

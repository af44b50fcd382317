#include "Kelvor/sync/ModemWizard.h"

#include <cstring>
#include <functional>
#include <utility>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "Kelvor/sync/RegistryEditEntries.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "host/controls/Controls.h"
#include "host/file/File.h"
#include "host/kernel/Handle.h"
#include "settings/schema/MachineSections.h"

namespace modem {

namespace MA = regid::MachineApplication;

namespace {

constexpr ESection kSection = ESection::eMachineApplication;
constexpr UINT kListPageDialog = 5434;
constexpr UINT kFinishedDialog = 5416;
constexpr int kHeading = 20587;
constexpr int kList = 598;
constexpr int kPinEdit = 5450;
constexpr int kDialStringEdit = 5452;
constexpr int kApnEdit = 5454;
constexpr int kUsernameEdit = 3509;
constexpr int kPasswordEdit = 3510;
// The labels beside the edits, in the same order.
constexpr int kFieldLabels[] = {5464, 5462, 5460, 5458, 5456};
// Any character the keypad can type.
constexpr UINT kFieldClasses = 31;

std::string Caption(const char* heading) { return std::string("Modem Settings - ") + heading; }

// The caption "Modem Settings - heading" and, where the page has one, the heading line.
void AddHeading(UI::CWizardPage& page, const char* heading, bool headingLine = true) {
  page.AddEntry(std::make_unique<UI::CSetCaption>(Caption(heading)));
  if (headingLine) page.AddEntry(std::make_unique<UI::CSetControlText>(kHeading, std::string(heading)));
}

// Runs a function when the page is applied, after the entries before it.
class CApplyEntry final : public UI::CEntry {
 public:
  explicit CApplyEntry(std::function<void()> apply) : m_apply(std::move(apply)) {}
  void Apply() override { m_apply(); }

 private:
  std::function<void()> m_apply;
};

// A list of (text, value) pairs bound to an unsigned setting: the stored value's text is
// preselected, and the selected value is written when it differs from the stored one.
class CSettingListEntry final : public UI::CFreeListBoxEntry {
 public:
  CSettingListEntry(std::vector<std::pair<std::string, DWORD>> items, std::function<DWORD()> read,
                    std::function<void(DWORD)> write)
      : CFreeListBoxEntry(kList, {}, kNoItem, true, true, nullptr, {},
                          [this](int index) {
                            const DWORD value = m_items[static_cast<size_t>(index)].second;
                            if (value != m_read()) m_write(value);
                          }),
        m_items(std::move(items)),
        m_read(std::move(read)),
        m_write(std::move(write)) {}

  void Initialise(CWnd* dialog) override {
    CFreeListBoxEntry::Initialise(dialog);
    std::vector<std::string> texts;
    std::string current;
    const DWORD stored = m_read();
    for (const auto& [text, value] : m_items) {
      texts.push_back(text);
      if (value == stored) current = text;
    }
    FillTexts(texts, current);
  }

 private:
  std::vector<std::pair<std::string, DWORD>> m_items;
  std::function<DWORD()> m_read;
  std::function<void(DWORD)> m_write;
};

std::string Attribute(const tinyxml2::XMLElement* element, const char* name, const char* fallback) {
  const char* value = element ? element->Attribute(name) : nullptr;
  return value ? value : fallback;
}

bool ReadProviderFile(const std::string& path, tinyxml2::XMLDocument& document) {
  HANDLE file =
      CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
  const DWORD size = GetFileSize(file, nullptr);
  std::string text;
  bool read = false;
  if (size == INVALID_FILE_SIZE || size > kMaxServiceProviderFileBytes) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s refused: larger than %u bytes", path.c_str(),
                       static_cast<unsigned>(kMaxServiceProviderFileBytes));
  } else {
    text.resize(size);
    DWORD got = 0;
    read = (size == 0 || ::ReadFile(file, text.data(), size, &got, nullptr)) && got == size;
  }
  CloseHandle(file);
  return read && ParseServiceProviders(text, document);
}

}  // namespace

bool ParseServiceProviders(const std::string& text, tinyxml2::XMLDocument& document) {
  if (text.size() > kMaxServiceProviderFileBytes) return false;
  return document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS && document.RootElement() != nullptr;
}

bool LoadServiceProviders(tinyxml2::XMLDocument& document) {
  // A folder of that name does not open as a file, so the disk's list is taken.
  return ReadProviderFile(GetRootFolder() + "\\ServiceProviders.xml", document) ||
         ReadProviderFile(GetDiskFolder() + "\\Data\\ServiceProviders.xml", document);
}

std::vector<const tinyxml2::XMLElement*> NamedChildren(const tinyxml2::XMLElement* parent, const char* name) {
  std::vector<const tinyxml2::XMLElement*> children;
  if (!parent) return children;
  for (const tinyxml2::XMLElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement())
    if (std::strcmp(child->Name(), name) == 0 && child->Attribute("name")) children.push_back(child);
  return children;
}

SPlan ReadPlan(const tinyxml2::XMLElement* plan) {
  SPlan fields;
  fields.m_strName = Attribute(plan, "name", "default");
  fields.m_strDialString = Attribute(plan, "dialstring", "*99*1#");
  fields.m_strApn = Attribute(plan, "apn", "");
  fields.m_strUsername = Attribute(plan, "username", "");
  fields.m_password = CRegistryBlob::FromText(Attribute(plan, "password", ""));
  return fields;
}

void CTreeCtrlEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_tree); }

void CTreeCtrlEntry::Show(bool show) {
  if (m_tree.m_hWnd) m_tree.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

HTREEITEM CTreeCtrlEntry::Insert(const std::string& name, const tinyxml2::XMLElement* element,
                                 const std::string& stored) {
  if (!m_tree.m_hWnd) return nullptr;
  const HTREEITEM item = m_tree.InsertItem(name.c_str());
  if (!item) return nullptr;
  m_vecElements.push_back(element);
  m_tree.SetItemData(item, m_vecElements.size() - 1);
  if (name == stored) m_tree.SelectItem(item);
  return item;
}

void CTreeCtrlEntry::Clear() {
  if (m_tree.m_hWnd) m_tree.DeleteAllItems();
  m_vecElements.clear();
}

const tinyxml2::XMLElement* CTreeCtrlEntry::GetSelectedElement() const {
  if (!m_tree.m_hWnd) return nullptr;
  const HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return nullptr;
  const DWORD_PTR index = m_tree.GetItemData(item);
  return index < m_vecElements.size() ? m_vecElements[index] : nullptr;
}

CCustomPage::CCustomPage() : CWizardPage(kListPageDialog) {
  AddHeading(*this, "Custom");
  auto list = std::make_unique<CSettingListEntry>(
      std::vector<std::pair<std::string, DWORD>>{{"Yes", 1}, {"No", 0}},
      [] { return ReadBool(kSection, MA::WirelessCommsCustom) ? 1u : 0u; },
      [](DWORD value) { WriteBool(kSection, MA::WirelessCommsCustom, value != 0); });
  m_pList = list.get();
  AddEntry(std::move(list));
}

bool CCustomPage::IsCustomMode() const { return IsShown() && m_pList->GetSelectedText() == "Yes"; }

CListBoxPage::CListBoxPage(const CCustomPage& custom, const char* heading, const char* elementName,
                           const CRegEntryID& stored)
    : CWizardPage(kDialogId), m_custom(custom), m_pszElementName(elementName), m_storedId(stored) {
  AddHeading(*this, heading);
  auto tree = std::make_unique<CTreeCtrlEntry>(kTree);
  m_pTree = tree.get();
  AddEntry(std::move(tree));
  AddEntry(std::make_unique<CApplyEntry>([this] { Store(); }));
}

void CListBoxPage::OnAfterInit() {
  CWizardPage::OnAfterInit();
  m_pTree->Clear();
  const std::string stored = ReadString(kSection, m_storedId);
  for (const tinyxml2::XMLElement* element : NamedChildren(GetParentElement(), m_pszElementName))
    m_pTree->Insert(element->Attribute("name"), element, stored);
}

const tinyxml2::XMLElement* CListBoxPage::GetSelectedElement() const {
  return m_hWnd ? m_pTree->GetSelectedElement() : nullptr;
}

void CListBoxPage::Store() const {
  WriteString(kSection, m_storedId, Attribute(m_pTree->GetSelectedElement(), "name", ""));
}

CLocationPage::CLocationPage(const CCustomPage& custom, const tinyxml2::XMLElement* root)
    : CListBoxPage(custom, "Location", "location", MA::WirelessCommsLocation), m_pRoot(root) {}

CProviderPage::CProviderPage(const CCustomPage& custom, const CLocationPage& location)
    : CListBoxPage(custom, "Provider", "provider", MA::WirelessCommsProvider), m_location(location) {}

CPlanPage::CPlanPage(const CCustomPage& custom, const CProviderPage& provider)
    : CListBoxPage(custom, "Plan", "plan", MA::WirelessCommsPlan), m_provider(provider) {}

bool CPlanPage::IsIncluded() {
  if (m_custom.IsCustomMode()) return false;
  return !m_provider.IsShown() || NamedChildren(m_provider.GetSelectedElement(), "plan").size() >= 2;
}

void CPlanPage::StorePlan() const {
  if (m_custom.IsCustomMode()) return;
  const tinyxml2::XMLElement* plan = nullptr;
  if (IsShown() && m_hWnd) {
    plan = m_pTree->GetSelectedElement();
  } else if (m_provider.IsShown()) {
    const tinyxml2::XMLElement* provider = m_provider.GetSelectedElement();
    plan = provider ? provider->FirstChildElement("plan") : nullptr;
  }
  const SPlan fields = ReadPlan(plan);
  WriteString(kSection, MA::WirelessCommsPlan, fields.m_strName);
  WriteString(kSection, MA::WirelessCommsApn, fields.m_strApn);
  WriteString(kSection, MA::WirelessCommsDialString, fields.m_strDialString);
  WriteString(kSection, MA::WirelessCommsUsername, fields.m_strUsername);
  // The file's password is the stored (scrambled) form already, and is never logged.
  if (CKelvorRegKey* key = GetSectionKey(kSection))
    key->SetBlob(MA::WirelessCommsPassword, fields.m_password, eLogNever);
}

namespace {

std::unique_ptr<UI::CStringEntry> Field(int control, const CRegEntryID& id, UINT maxLength) {
  auto entry = std::make_unique<UI::CStringEntry>(control, kSection, id, kFieldClasses);
  entry->SetMaxLength(maxLength);
  return entry;
}

std::unique_ptr<UI::CPasswordEntry> SecretField(int control, const CRegEntryID& id, UINT maxLength) {
  auto entry = std::make_unique<UI::CPasswordEntry>(control, kSection, id, kFieldClasses, FTP::PasswordScrambleKey());
  entry->SetMaxLength(maxLength);
  return entry;
}

}  // namespace

CCustomFieldsPage::CCustomFieldsPage(const CCustomPage& custom) : CWizardPage(kDialogId), m_custom(custom) {
  AddHeading(*this, "Fields", false);
  AddEntry(Field(kApnEdit, MA::WirelessCommsApn, 31));
  AddEntry(Field(kDialStringEdit, MA::WirelessCommsDialString, 24));
  AddEntry(Field(kUsernameEdit, MA::WirelessCommsUsername, 31));
  AddEntry(SecretField(kPasswordEdit, MA::WirelessCommsPassword, 31));
  AddEntry(SecretField(kPinEdit, MA::WirelessCommsPin, 31));
}

CPlanFieldsPage::CPlanFieldsPage(const CCustomPage& custom, const CPlanPage& plan)
    : CWizardPage(CCustomFieldsPage::kDialogId), m_custom(custom) {
  AddHeading(*this, "Fields", false);
  AddEntry(SecretField(kPinEdit, MA::WirelessCommsPin, 8));
  for (const int control : {kDialStringEdit, kApnEdit, kUsernameEdit, kPasswordEdit})
    AddEntry(std::make_unique<UI::CHideControl>(control));
  for (const int label : kFieldLabels)
    if (label != kFieldLabels[0]) AddEntry(std::make_unique<UI::CHideControl>(label));
  // The plan is stored with the page that every list-mode run shows, so that a run that
  // skipped the plan page stores the provider's only plan.
  AddEntry(std::make_unique<CApplyEntry>([&plan] { plan.StorePlan(); }));
}

int RunModemSettingsWizard() {
  tinyxml2::XMLDocument document;
  if (!LoadServiceProviders(document)) {
    ShowMessageBoxStrings("Error", "No service providers xml", "Press OK or Esc to continue.");
    return 0;
  }
  CCustomPage custom;
  CLocationPage location(custom, document.RootElement());
  CProviderPage provider(custom, location);
  CPlanPage plan(custom, provider);
  CCustomFieldsPage customFields(custom);
  CPlanFieldsPage planFields(custom, plan);
  UI::CWizardPage baudRate(kListPageDialog);
  AddHeading(baudRate, "Baud Rate");
  baudRate.AddEntry(std::make_unique<CSettingListEntry>(
      std::vector<std::pair<std::string, DWORD>>{{"38400", 38400}, {"57600", 57600}},
      [] { return ReadULong(kSection, MA::WirelessCommsBaudRate); },
      [](DWORD value) { WriteULong(kSection, MA::WirelessCommsBaudRate, value); }));
  UI::CWizardPage finished(kFinishedDialog);
  AddHeading(finished, "Finished!");
  custom.AppendPage(&location)
      .AppendPage(&provider)
      .AppendPage(&plan)
      .AppendPage(&customFields)
      .AppendPage(&planFields)
      .AppendPage(&baudRate)
      .AppendPage(&finished);
  const int result = custom.RunWizard();
  if (result == UI::CWizardPage::eWizardFinished) PublishRASManagerEvent(0, 0);
  return result;
}

}  // namespace modem

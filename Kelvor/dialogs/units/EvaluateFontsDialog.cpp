#include "Kelvor/dialogs/units/EvaluateFontsDialog.h"

#include <tinyxml2.h>

#include <cstdio>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/xml/BackedUpXmlDocument.h"
#include "host/file/FileSystem.h"

namespace EvaluateFontsDialog {

namespace {

constexpr int kDialogFontSlot = 2;  // the standard dialog font of the shared table
constexpr size_t kMaxSampleLength = 99;
constexpr unsigned kNoUnicodeTranslation = 1113;

std::string WithPath(const char* format, const std::string& path, unsigned code = 0) {
  char text[512];
  std::snprintf(text, sizeof text, format, path.c_str(), code);
  return text;
}

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int follow = 0;
    if (*p < 0x80)
      follow = 0;
    else if ((*p & 0xE0) == 0xC0 && *p >= 0xC2)
      follow = 1;
    else if ((*p & 0xF0) == 0xE0)
      follow = 2;
    else if ((*p & 0xF8) == 0xF0 && *p <= 0xF4)
      follow = 3;
    else
      return false;
    ++p;
    for (int i = 0; i < follow; ++i, ++p)
      if ((*p & 0xC0) != 0x80) return false;
  }
  return true;
}

}  // namespace

std::string ParseFontEvaluationText(const std::string& xml, const std::string& path, SFontList* list) {
  *list = SFontList();
  tinyxml2::XMLDocument document;
  if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !document.RootElement())
    return WithPath("Error parsing font evaluation file %s", path);
  const tinyxml2::XMLElement* root = document.RootElement();
  const tinyxml2::XMLElement* sample = root->FirstChildElement("SampleText");
  if (!sample) return WithPath("Couldn't find expected <SampleText> element in font evaluation file %s", path);
  const char* sampleText = sample->GetText();
  if (!sampleText || !IsUtf8(sampleText))
    return WithPath("Error reading font evaluation file %s, UTF-8 to unicode conversion failed with error %u", path,
                    kNoUnicodeTranslation);
  // At most kMaxSampleLength characters: the cut falls before a lead byte, never inside a letter.
  std::string sampleString(sampleText);
  size_t cut = 0;
  for (size_t characters = 0; cut < sampleString.size(); ++cut)
    if ((static_cast<unsigned char>(sampleString[cut]) & 0xC0) != 0x80 && characters++ == kMaxSampleLength) break;
  list->m_strSampleText = sampleString.substr(0, cut);
  int index = 0;
  for (const tinyxml2::XMLElement* font = root->FirstChildElement("Font"); font && index < kFontCount;
       font = font->NextSiblingElement("Font"), ++index) {
    const tinyxml2::XMLElement* spec = font->FirstChildElement("FontSpec");
    if (!spec) return WithPath("Error reading <font> element in font evaluation file %s, XML not valid", path);
    const char* text = spec->GetText();
    if (!text || !IsUtf8(text))
      return WithPath(
          "Error reading <font> element in font evaluation file %s, UTF-8 to unicode conversion failed "
          "with error %u",
          path, kNoUnicodeTranslation);
    list->m_astrSpecs[index] = text;
  }
  return std::string();
}

bool LoadFontEvaluationFile(SFontList* list, std::string* message) {
  const std::string path = GetRootFolder() + "\\EvaluateFonts.xml";
  std::string xml;
  const DWORD attributes = ::GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !ReadXmlFileText(path, &xml)) {
    *message = WithPath("Couldn't find font evaluation file %s", path);
    return false;
  }
  *message = ParseFontEvaluationText(xml, path, list);
  return message->empty();
}

std::string FormatFontSpec(const std::string& spec, int size) {
  std::string result;
  const std::string number = std::to_string(size);
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] == '%' && i + 1 < spec.size() && spec[i + 1] == 'i') {
      result += number;
      ++i;
    } else {
      result += spec[i];
    }
  }
  return result;
}

std::string FontNameOf(const std::string& spec) { return spec.substr(0, spec.find(':')); }

// ---- The font entry ----

CSetControlFontFromString::CSetControlFontFromString(int control, std::string fontText)
    : m_nControl(control), m_strFontText(std::move(fontText)) {}

void CSetControlFontFromString::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  ApplyFont();
}

void CSetControlFontFromString::SetFontText(std::string fontText) {
  m_strFontText = std::move(fontText);
  ApplyFont();
}

void CSetControlFontFromString::ApplyFont() {
  CWnd* dialog = GetDialog();
  HWND control = dialog && dialog->m_hWnd ? ::GetDlgItem(dialog->m_hWnd, m_nControl) : nullptr;
  if (!control) return;
  ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontSlot(kDialogFontSlot)), TRUE);
  m_font.DeleteObject();
  if (!m_strFontText.empty() && CreateFontFromSpec(m_strFontText.c_str(), &m_font))
    ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);
  ::InvalidateRect(control, nullptr, TRUE);
}

// ---- The dialog ----

CEvaluateFontDialog::CEvaluateFontDialog(const SFontList& list) : UI::CStandaloneDialog(kDialogId), m_list(list) {
  AddEntry(std::make_unique<UI::CSetCaption>(std::string("Evaluate Fonts")));
  AddEntry(std::make_unique<UI::CSetControlText>(kSize, std::to_string(kInitialSize)));
  AddSoftkey(std::make_unique<CIncFontSizeSoftkey>(*this));
  AddSoftkey(std::make_unique<CDecFontSizeSoftkey>(*this));
  for (int k = 0; k < kFontCount; ++k) {
    const std::string& spec = m_list.m_astrSpecs[k];
    if (spec.empty()) {
      AddEntry(std::make_unique<UI::CHideControl>(kRows[k][0]));
      AddEntry(std::make_unique<UI::CHideControl>(kRows[k][1]));
      continue;
    }
    AddEntry(std::make_unique<UI::CSetControlText>(kRows[k][0], FontNameOf(spec)));
    AddEntry(std::make_unique<UI::CSetControlText>(kRows[k][1], m_list.m_strSampleText));
    auto font = std::make_unique<CSetControlFontFromString>(kRows[k][1], FormatFontSpec(spec, m_nSize));
    m_apFonts[k] = font.get();
    AddEntry(std::move(font));
  }
}

void CEvaluateFontDialog::SetFontSize(int size) {
  m_nSize = size;
  if (m_hWnd) ::SetDlgItemText(m_hWnd, kSize, std::to_string(size).c_str());
  for (int k = 0; k < kFontCount; ++k)
    if (m_apFonts[k]) m_apFonts[k]->SetFontText(FormatFontSpec(m_list.m_astrSpecs[k], size));
}

void RunEvaluateFonts(CWnd* parent) {
  static_cast<void>(parent);
  SFontList list;
  std::string message;
  if (!LoadFontEvaluationFile(&list, &message)) {
    ShowMessageBoxStrings(LoadResourceString(20102), message, LoadResourceString(20509));
  } else {
    CEvaluateFontDialog dialog(list);
    dialog.DoModal();
  }
}

}  // namespace EvaluateFontsDialog

#pragma once
// "Evaluate Fonts": a tool for judging fonts on the display. It reads up to five
// font descriptions and a sample text from EvaluateFonts.xml in the program's root folder and shows
// the sample once in each font; two soft keys make all of them larger or smaller together.
//
// A font description is a text ("face:height:weight:italic:charset") in which the point size
// stands as "%i". Only that literal "%i" is replaced by the size: the file's text is never used
// as a format, so any other "%" stays text. UI thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/GdiObject.h"

namespace EvaluateFontsDialog {

constexpr int kFontCount = 5;

// What the file gives: the sample text and up to five font descriptions (empty when absent).
struct SFontList {
  std::string m_strSampleText;
  std::array<std::string, kFontCount> m_astrSpecs;
};

// Reads the file's text; "" on success, else the message to show (path in place of %s).
std::string ParseFontEvaluationText(const std::string& xml, const std::string& path, SFontList* list);
// The file in the root folder: false, with its message in `message`, when it cannot be used.
bool LoadFontEvaluationFile(SFontList* list, std::string* message);
// Every "%i" of the font description replaced by the size; nothing else changes.
std::string FormatFontSpec(const std::string& spec, int size);
// The name a row shows: the font description up to its first ":".
std::string FontNameOf(const std::string& spec);

// Gives its control the standard dialog font, then (when the text parses) a font of its own.
class CSetControlFontFromString : public UI::CEntry {
 public:
  CSetControlFontFromString(int control, std::string fontText);
  void Initialise(CWnd* dialog) override;
  void SetFontText(std::string fontText);
  const std::string& GetFontText() const { return m_strFontText; }
  bool HasOwnFont() const { return m_font.m_hObject != nullptr; }

 private:
  void ApplyFont();

  int m_nControl;
  std::string m_strFontText;
  CFont m_font;
};

class CEvaluateFontDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 5181;
  static constexpr int kSize = 3528;
  static constexpr int kInitialSize = 11;
  static constexpr int kRows[kFontCount][2] = {{3524, 3525}, {3526, 3527}, {3530, 5449}, {5451, 5453}, {5455, 5457}};

  explicit CEvaluateFontDialog(const SFontList& list);

  void SetFontSize(int size);
  int GetFontSize() const { return m_nSize; }
  const CSetControlFontFromString* GetFontEntry(int row) const { return m_apFonts[row]; }

 private:
  SFontList m_list;
  int m_nSize = kInitialSize;
  std::array<CSetControlFontFromString*, kFontCount> m_apFonts{};
};

class CIncFontSizeSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CIncFontSizeSoftkey(CEvaluateFontDialog& dialog)
      : CSoftkeyEntry(std::string(), 20549, 0), m_dialog(dialog) {}
  void Released(CWnd&) override { m_dialog.SetFontSize(m_dialog.GetFontSize() + 1); }

 private:
  CEvaluateFontDialog& m_dialog;
};

class CDecFontSizeSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CDecFontSizeSoftkey(CEvaluateFontDialog& dialog)
      : CSoftkeyEntry(std::string(), 20550, 0), m_dialog(dialog) {}
  void Released(CWnd&) override { m_dialog.SetFontSize(m_dialog.GetFontSize() - 1); }

 private:
  CEvaluateFontDialog& m_dialog;
};

// The configuration menu's opener: loads the file, runs the dialog (or shows why it cannot).
void RunEvaluateFonts(CWnd* parent);

}  // namespace EvaluateFontsDialog

#pragma once
// The texts that identify the product and the build (names by brand, version, build stamps, the
// version block of log and diagnostics headers, the splash bitmap) and the choice of the language
// package to load.

#include <string>

#include "host/win/WinTypes.h"

// The build stamps of this program.
extern const char* const kSourceRevision;    // "44572"
extern const char* const kReleaseBranch;     // "Branches/Stelko%202010%20C2"
const char* GetBuildDateText();               // "Aug 12 2010" form
const char* GetBuildTimeText();               // "hh:mm:ss"

class CProductIdentity {
 public:
  // brand 1, 2 or 3 (any other names no brand); the control box type and display size of the run.
  CProductIdentity(int brand, LONG controlBoxType, int displayWidth, int displayHeight);

  const std::string& GetManufacturer() const { return m_strManufacturer; }
  const std::string& GetProduct() const { return m_strProduct; }
  const std::string& GetSoftwareVersion() const { return m_strSoftwareVersion; }
  const std::string& GetLegalNotice() const { return m_strLegalNotice; }

  static std::string FormatSoftwareVersion(LONG controlBoxType);
  // "Product Manufacturer = %s\r\nProduct = %s".
  std::string GetProductText() const;
  std::string FormatVersionBlock() const;
  static std::string GetManagerModeText(bool managerMode);
  // Publishes the product text, the version block and the manager-mode text as log headers.
  void PublishLogHeaders(bool managerMode) const;
  // "<disk>\Splashscreens\Splash_<tag>_<w>x<h>.bmp"; empty for no brand.
  std::string GetSplashBitmapPath() const;

 private:
  int m_brand;
  LONG m_controlBoxType;
  int m_displayWidth;
  int m_displayHeight;
  std::string m_strManufacturer;
  std::string m_strProduct;
  std::string m_strSoftwareVersion;
  std::string m_strLegalNotice;
};

// The language package to load: the command line's "resources=" text when given, else the
// stored "SelectedLanguage" value of the program key. It is loaded as data, never as code.
std::string GetLanguageResourcePath(const std::string& commandLineResources, const std::string& programKey);
// The lower-cased file name before "_language.dll" ("French_Language.dll" gives "french"); empty
// when the name does not hold it.
std::string GetLanguageName(const std::string& resourcePath);
// The "SelectedLanguage" string of HKCU "Software\Quenrix\<programKey>"; empty when absent.
std::string GetSelectedLanguage(const std::string& programKey);
bool SetSelectedLanguage(const std::string& programKey, const std::string& language);

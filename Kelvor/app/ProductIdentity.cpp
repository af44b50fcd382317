/*
 * Builds the identification texts from a brand number, a control box type and a display size, and
 * reads or writes the chosen language package in the registry. The constructor fixes the names,
 * version and legal notice once; the version block and splash path are put together anew at each
 * call. Brand lookup goes through one table, and a number outside it falls back to "Unknown" names
 * and an empty splash path.
 */
#include "Kelvor/app/ProductIdentity.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "host/registry/Registry.h"

const char* const kSourceRevision = "44572";
const char* const kReleaseBranch = "Branches/Stelko%202010%20C2";

const char* GetBuildDateText() { return __DATE__; }
const char* GetBuildTimeText() { return __TIME__; }

namespace {

struct BrandTexts {
  const char* manufacturer;
  const char* product;
  const char* splashTag;
};

// Ordered by brand number, starting at brand 1. The third entry has "Unknown" names but a splash
// tag of its own, so brand 3 still gets a bitmap path while an unlisted brand does not.
const BrandTexts kBrands[] = {
    {"Quenrix Systems", "Stelko", "Stelko"},
    {"Brackentide", "Velmantic", "Velmantic"},
    {"Unknown", "Unknown", "YZQ"},
};

const BrandTexts* FindBrand(int brand) { return brand >= 1 && brand <= 3 ? &kBrands[brand - 1] : nullptr; }

// The format must hold exactly one %s and no other conversion. Results are cut at 511 characters,
// the buffer less its terminator.
std::string Format(const char* format, const std::string& a) {
  char buffer[512];
  snprintf(buffer, sizeof buffer, format, a.c_str());
  return buffer;
}

}  // namespace

CProductIdentity::CProductIdentity(int brand, LONG controlBoxType, int displayWidth, int displayHeight)
    : m_brand(brand),
      m_controlBoxType(controlBoxType),
      m_displayWidth(displayWidth),
      m_displayHeight(displayHeight),
      m_strSoftwareVersion(FormatSoftwareVersion(controlBoxType)),
      m_strLegalNotice(LoadResourceString(20418)) {
  const BrandTexts* texts = FindBrand(brand);
  m_strManufacturer = texts ? texts->manufacturer : "Unknown";
  m_strProduct = texts ? texts->product : "Unknown";
}

// Types 2 and 3 give 12 and 0, any other type 11 and 30. The minor number is padded to two digits,
// so type 2 reads "12.00-44572" and type 1 "11.30-44572".
std::string CProductIdentity::FormatSoftwareVersion(LONG controlBoxType) {
  const unsigned major = controlBoxType == 2 || controlBoxType == 3 ? 12 : 11;
  const unsigned minor = controlBoxType == 2 || controlBoxType == 3 ? 0 : 30;
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%1u.%02u-%s", major, minor, kSourceRevision);
  return buffer;
}

std::string CProductIdentity::GetProductText() const {
  return "Product Manufacturer = " + m_strManufacturer + "\r\nProduct = " + m_strProduct;
}

// Lines are separated by CR LF and the last one, the control box type, has no line end. A new line
// placed after it needs its own separator.
std::string CProductIdentity::FormatVersionBlock() const {
  std::string box;
  switch (m_controlBoxType) {
    case 1:
      // Type 1 is the only one whose name depends on the brand: brand 1 gives PX765, any other
      // brand PY455.
      box = m_brand == 1 ? "PX765" : "PY455";
      break;
    case 2:
      box = "PX795";
      break;
    case 3:
      box = "PX715";
      break;
    default:
      box = "Unspecified";
      break;
  }
  const std::string na = LoadResourceString(20005);
  std::string block = "Kernel Version = N/A\r\n";
  block += Format("Software Version = %s\r\n", m_strSoftwareVersion);
  block += Format("Software Date = %s\r\n", std::string(GetBuildDateText()) + " " + GetBuildTimeText());
  block += Format("Hardware Revision = %s\r\n", na);
  block += Format("GD755 Version = %s\r\n", na);
  block += Format("Serial Number = %s\r\n", GetSerialNumber());
  block += GetOSVersionText() + "\r\n";
  // The branch name holds percent signs ("%20"). It is passed as the argument and not as the
  // format, so they are printed as they stand.
  block += Format("SVN Build Info = %s", std::string(kReleaseBranch) + " " + kSourceRevision) + "\r\n";
  block += "Control Box Type = " + box;
  return block;
}

std::string CProductIdentity::GetManagerModeText(bool managerMode) {
  return managerMode ? "Manager Mode = Enabled" : "Manager Mode = Disabled";
}

void CProductIdentity::PublishLogHeaders(bool managerMode) const {
  PublishProgramLogHeader(GetProductText());
  PublishProgramLogHeader(FormatVersionBlock());
  PublishProgramLogHeader(GetManagerModeText(managerMode));
}

std::string CProductIdentity::GetSplashBitmapPath() const {
  const BrandTexts* brand = FindBrand(m_brand);
  // An empty path tells the caller there is no bitmap to look for. Whether the file exists is not
  // checked for the other brands.
  if (!brand) return std::string();
  char buffer[512];
  snprintf(buffer, sizeof buffer, "%s\\Splashscreens\\Splash_%s_%dx%d.bmp", GetInternalDiskFolder().c_str(),
           brand->splashTag, m_displayWidth, m_displayHeight);
  return buffer;
}

// The registry is read only when the command line gave nothing.
std::string GetLanguageResourcePath(const std::string& commandLineResources, const std::string& programKey) {
  return commandLineResources.empty() ? GetSelectedLanguage(programKey) : commandLineResources;
}

// Only a backslash ends the folder part. "\_Disk\Languages\French_Language.dll" is cut to
// "French_Language.dll", lower-cased, and the marker found at 6, which leaves "french".
std::string GetLanguageName(const std::string& resourcePath) {
  const size_t slash = resourcePath.find_last_of('\\');
  std::string name = slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
  // Lower-casing has to come before the search, whose marker is in lower case. Taking each
  // character as unsigned char keeps bytes above 127 from reaching tolower as negative values,
  // which is undefined.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const size_t at = name.find("_language.dll");
  return at == std::string::npos ? std::string() : name.substr(0, at);
}

std::string GetSelectedLanguage(const std::string& programKey) {
  HKEY key = nullptr;
  std::string value;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, ("Software\\Quenrix\\" + programKey).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return value;
  // A failed read must give an empty string whatever the call left in the value; the key is then
  // closed on both outcomes.
  if (host::RegQueryStringValue(key, "SelectedLanguage", &value) != ERROR_SUCCESS) value.clear();
  RegCloseKey(key);
  return value;
}

// Creates the program key when it is absent, otherwise opens it. False means that either the key
// could not be opened or the value could not be written.
bool SetSelectedLanguage(const std::string& programKey, const std::string& language) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, ("Software\\Quenrix\\" + programKey).c_str(), 0, nullptr, 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = host::RegSetStringValue(key, "SelectedLanguage", language) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

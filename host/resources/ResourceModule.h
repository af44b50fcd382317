#pragma once
// Resource modules: the string tables, dialog templates, bitmaps and icons of a program or a language
// package, read from a bundle made by the resource compiler (tools/rc). One module is current;
// lookups go to it alone, with no fallback to another module, as with a resource-only DLL.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/gdi/GdiTypes.h"

#ifndef MAKEINTRESOURCE
#define IS_INTRESOURCE(_r) ((reinterpret_cast<ULONG_PTR>(_r) >> 16) == 0)
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA MAKEINTRESOURCE
#define MAKEINTRESOURCEW MAKEINTRESOURCE
#endif

namespace host {

// One control of a dialog template. Position and size are in dialog units.
struct CDialogControl {
  std::string m_strClass;  // lower case: "static", "button", "edit", "listbox", "systreeview32",
                           // "msctls_trackbar32", "msctls_progress32", "scrollbar"
  std::string m_strText;   // UTF-8
  int m_nId = 0;
  DWORD m_dwStyle = 0;  // complete window style, WS_CHILD | WS_VISIBLE included where written
  DWORD m_dwExStyle = 0;
  int m_x = 0;
  int m_y = 0;
  int m_cx = 0;
  int m_cy = 0;
};

struct CDialogTemplate {
  int m_nId = 0;
  DWORD m_dwStyle = 0;
  DWORD m_dwExStyle = 0;
  int m_x = 0;
  int m_y = 0;
  int m_cx = 0;
  int m_cy = 0;
  std::string m_strFontName;  // empty: the system font
  int m_nPointSize = 0;
  std::string m_strCaption;
  std::vector<CDialogControl> m_controls;
};

// A decoded bitmap resource: 0x00RRGGBB pixels, top row first.
struct CBitmapResource {
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint32_t> m_pixels;
};

// A decoded icon resource: the picture (transparent pixels black) and its mask, one byte a pixel,
// 1 where the icon is transparent.
struct CIconResource {
  CBitmapResource m_image;
  std::vector<uint8_t> m_mask;
};

class CResourceModule {
 public:
  ~CResourceModule();

  // Parses a bundle (copied). Null with a description in *error when it is malformed: bad magic,
  // unknown version, bad checksum, truncated or inconsistent sections, undecodable PNG.
  static std::shared_ptr<CResourceModule> FromBundle(const void* data, size_t size, std::string* error);

  // Null when the id is missing.
  const std::string* FindString(UINT id) const;
  const CDialogTemplate* FindDialog(UINT id) const;
  const CBitmapResource* FindBitmap(UINT id) const;
  const CIconResource* FindIcon(UINT id) const;
  // A new bitmap object for the id (the caller deletes it); null when missing.
  HBITMAP CreateBitmap(UINT id) const;

  size_t GetStringCount() const { return m_strings.size(); }
  size_t GetDialogCount() const { return m_dialogs.size(); }
  size_t GetBitmapCount() const { return m_bitmaps.size(); }
  size_t GetIconCount() const { return m_icons.size(); }

  // The module's name, e.g. "built-in" or a language package's language name, and language code.
  const std::string& GetName() const { return m_strName; }
  const std::string& GetLanguageCode() const { return m_strLanguageCode; }
  void SetName(std::string name, std::string languageCode);

  // The module's instance handle for LoadString, LoadBitmap…; a handle of a module that no
  // longer exists is refused.
  HINSTANCE GetHandle() const { return m_hInstance; }

 private:
  CResourceModule();
  std::map<UINT, std::string> m_strings;
  std::map<UINT, CDialogTemplate> m_dialogs;
  std::map<UINT, CBitmapResource> m_bitmaps;
  std::map<UINT, CIconResource> m_icons;
  std::string m_strName;
  std::string m_strLanguageCode;
  HINSTANCE m_hInstance = nullptr;
  friend class CBundleReader;
};

// The module a handle names, or null.
std::shared_ptr<CResourceModule> LookupResourceModule(HINSTANCE hInstance);

// The program's built-in resources, set by the embedded bundle (a generated source file) at
// start-up. A bundle that fails to parse is logged and leaves an empty module.
std::shared_ptr<CResourceModule> GetBuiltInResources();
void RegisterBuiltInResources(const void* data, size_t size);

// The current module (the built-in one until another is set). Setting null restores the built-in.
std::shared_ptr<CResourceModule> GetCurrentResourceModule();
void SetCurrentResourceModule(std::shared_ptr<CResourceModule> module);
HINSTANCE GetResourceHandle();
// False (and nothing changes) for a handle that names no module. For tests: the program keeps the
// built-in module.
bool SetResourceHandle(HINSTANCE hInstance);

// A language package is a zip holding manifest.xml and the bundle it names:
//   <languagePackage name="Deutsch" code="de" bundle="de.qrb" version="1"/>
// Reads it as data. Null, with a log line naming the package and the reason, when the zip, the
// manifest or the bundle is bad.
std::shared_ptr<CResourceModule> LoadLanguagePackage(const char* path);
// The package's name, for a list of packages: reads the manifest and finds the bundle it names
// without reading the bundle. Empty, with the same log line, when the zip or manifest is bad or the
// bundle is missing.
std::string ReadLanguagePackageName(const char* path);
// Loads the package and makes it current; false (the current module stays) when it is refused.
bool SelectLanguagePackage(const char* path);

}  // namespace host

// hInstance null: the current module. Copies at most cchBufferMax - 1 bytes (never splitting a
// UTF-8 sequence) and returns the bytes copied; a missing id returns 0 and leaves "" in the
// buffer (ERROR_RESOURCE_NAME_NOT_FOUND). cchBufferMax 0 stores a read-only pointer to the
// string in *(const char**)lpBuffer and returns its length.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
#define LoadStringA LoadString
#define LoadStringW LoadString

// lpBitmapName is MAKEINTRESOURCE(id). Null with ERROR_RESOURCE_NAME_NOT_FOUND when missing.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName);
#define LoadBitmapA LoadBitmap
#define LoadBitmapW LoadBitmap

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_SHARED = 0x8000;
// IMAGE_BITMAP from the module only (no files); cx/cy other than 0 stretch the bitmap. Returns an
// HBITMAP as a HANDLE; null with ERROR_RESOURCE_NAME_NOT_FOUND when missing, ERROR_NOT_SUPPORTED
// for other types or LR_LOADFROMFILE.
HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
#define LoadImageA LoadImage
#define LoadImageW LoadImage

/*
 * Tests the resource compiler together with the run-time code that reads its bundles. The first
 * tests compile source text in memory or from the test data folder and check either the error
 * lines or the module built from the bytes. The ResourceLookup tests then go through the
 * Windows-style calls, such as LoadString, LoadBitmap and LoadIcon, and through language packages
 * that are zipped on the spot. They share process-wide state, the current module and the log sink,
 * which the fixture resets around each test.
 */
#include "tools/rc/Compiler.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "host/controls/Controls.h"
#include "host/dialog/DialogManager.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"
#include "host/kernel/HostLog.h"
#include "host/resources/Icon.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/TemporaryFolder.h"
#include "host/win/WinError.h"

namespace {

// Also given to ParseText as the folder for tests with inline sources, so that their bitmap lines
// can find strip.png.
const std::string kBuiltIn = std::string(QUENRIX_TESTDATA_DIR) + "/rc/builtin";

std::vector<uint8_t> CompileBuiltIn() {
  rc::CCompiler compiler;
  EXPECT_TRUE(compiler.ParseFolder(kBuiltIn));
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(compiler.GetErrors().empty()) << compiler.GetErrors().front();
  return compiler.WriteBundle();
}

TEST(Compiler, BundleRoundTripsThroughTheResourceModule) {
  std::vector<uint8_t> bytes = CompileBuiltIn();
  std::string error;
  auto module = host::CResourceModule::FromBundle(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(module) << error;

  ASSERT_TRUE(module->FindString(2));
  EXPECT_EQ(*module->FindString(2), "Grüße, \"quoted\"\nsecond line");
  EXPECT_EQ(*module->FindString(20108), "Tahoma:11:0:0:0");
  // An id that no source defines gives null, not an empty string.
  EXPECT_EQ(module->FindString(3), nullptr);

  const host::CDialogTemplate* d = module->FindDialog(1043);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->m_strCaption, "Method");
  EXPECT_EQ(d->m_strFontName, "Tahoma");
  EXPECT_EQ(d->m_nPointSize, 8);
  // The absence of 0x00080000 (WS_SYSMENU) shows that the style line replaced the default
  // 0x80880000. DS_SETFONT is set for any dialog with a font.
  EXPECT_EQ(d->m_dwStyle, 0x80C00080u | 0x40u);  // WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT
  EXPECT_EQ((std::vector<int>{d->m_x, d->m_y, d->m_cx, d->m_cy}), (std::vector<int>{10, 20, 160, 90}));
  ASSERT_EQ(d->m_controls.size(), 4u);
  const host::CDialogControl& list = d->m_controls[1];
  EXPECT_EQ(list.m_strClass, "listbox");
  EXPECT_EQ(list.m_nId, 1001);
  // The default child and visible bits, then WS_TABSTOP, WS_VSCROLL and LBS_NOTIFY from the style
  // table.
  EXPECT_EQ(list.m_dwStyle, 0x40000000u | 0x10000000u | 0x00010000u | 0x00200000u | 0x0001u);
  EXPECT_EQ(list.m_dwExStyle, 0x00000200u);
  // The id travels as a signed number, so -1 does not come back as 65535.
  EXPECT_EQ(d->m_controls[0].m_nId, -1);
  EXPECT_EQ(d->m_controls[0].m_strText, "&Choose a method:");
  EXPECT_EQ(d->m_controls[3].m_dwStyle, 0x40000000u);  // ~WS_VISIBLE removed the default bit

  const host::CBitmapResource* b = module->FindBitmap(394);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->m_nWidth, 4);
  EXPECT_EQ(b->m_nHeight, 2);
  // Pixels are 0xRRGGBB, row by row from the top. Pixel (x, y) is at y * 4 + x, so (2, 1) is entry
  // 6, 0xFF00FF, which the LoadBitmap test reads back through a device context.
  EXPECT_EQ(b->m_pixels, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080,
                                                0xFF00FF, 0xFFFF00}));
}

// Each case damages one thing in a good bundle and expects the message for just that. The reasons
// are parts of the message, so its other wording may change.
TEST(Compiler, DamagedBundlesAreRefusedWithTheReason) {
  std::vector<uint8_t> good = CompileBuiltIn();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  auto flipped = good;
  // Changes one bit in the middle of the bundle, inside the payload, with the length left as it
  // was. Only the checksum can tell.
  flipped[good.size() / 2] ^= 0x40;
  cases.push_back({"flipped byte", flipped, "checksum"});
  // With five bytes gone the checksum would be wrong too, but the expected reason is the length.
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 5), "truncated"});
  auto magic = good;
  magic[0] = 'X';
  cases.push_back({"bad magic", magic, "not a resource bundle"});
  auto version = good;
  // The version follows the four magic bytes, lowest byte first, so byte 4 alone turns it into 9.
  version[4] = 9;
  cases.push_back({"future version", version, "version 9"});
  // An empty vector passes a size of 0 and possibly a null pointer, which has to give a reason as
  // well.
  cases.push_back({"empty", {}, "no bundle"});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(host::CResourceModule::FromBundle(c.bytes.data(), c.bytes.size(), &error), nullptr) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

// The expected texts are whole lines, so a change to the wording, the line count or the file
// prefix shows up here.
TEST(Compiler, ReportsErrorsWithFileAndLine) {
  struct Case {
    const char* source;
    const char* message;  // the expected error line
  };
  const Case cases[] = {
      {"string 5 \"a\"\nstring 5 \"b\"\n", "a.qrc:2: error: duplicate string id 5 (first defined at a.qrc:1)"},
      {"dialog 7 0 0 10 10\n  control combobox 3 0 0 5 5 \"\"\nend\n",
       "a.qrc:2: error: unknown control class \"combobox\""},
      {"string 1 \"unterminated\n", "a.qrc:1: error: unterminated string"},
      {"\n\nstring x \"a\"\n", "a.qrc:3: error: expected: string <id 0..65535> \"<text>\""},
      {"menu 1\n", "a.qrc:1: error: unknown line \"menu 1\" (expected string, bitmap, icon or dialog)"},
      {"dialog 8 0 0 10 10\n  style WS_POPUP | WS_BOGUS\nend\n", "a.qrc:2: error: unknown style \"WS_BOGUS\""},
      {"dialog 9 0 0 10 10\n  caption \"x\"\n", "a.qrc:1: error: dialog 9 has no end"},
      {"dialog 10 0 0 10 10\n  control button 4 0 0 5 5 \"a\"\n  control edit 4 0 0 5 5 \"\"\nend\n",
       "a.qrc:3: error: duplicate control id 4 in dialog 10"},
      {"bitmap 3 missing.png\n", "a.qrc:1: error: cannot read bitmap file \"missing.png\""},
      {"bitmap 3 strings.qrc\n", "a.qrc:1: error: \"strings.qrc\" is not a PNG file"},
      {"bitmap 3 ../rc/builtin/strip.png\n", "a.qrc:1: error: bitmap file must lie inside the resource folder"},
      {"dialog 12 0 0 10 10\n  control static 5 0 0 5 5 \"#4\" style SS_BITMAP\nend\nbitmap 3 strip.png\n",
       "a.qrc:2: error: dialog 12 names bitmap 4, which no resource of the folder holds"},
      {"dialog 13 0 0 10 10\n  control static 5 0 0 5 5 \"394\" style SS_BITMAP\nend\n",
       "a.qrc:2: error: a bitmap static's text must be empty or \"#<bitmap id>\""},
  };
  for (const Case& c : cases) {
    rc::CCompiler compiler;
    compiler.ParseText(c.source, "a.qrc", kBuiltIn);
    // ParseText only notes the bitmaps that dialogs name, so the "names bitmap 4" case needs this
    // call to get its error. For the other cases it adds nothing.
    compiler.CheckNamedBitmaps();
    ASSERT_FALSE(compiler.GetErrors().empty()) << c.source;
    // Only the first error is compared; later ones would not fail the test.
    EXPECT_EQ(compiler.GetErrors().front(), c.message) << c.source;
  }
}

// The dialog comes first and its bitmap second. The test would fail if the name were checked while
// the dialog is parsed.
TEST(Compiler, ABitmapStaticMayNameABitmapDefinedInALaterFile) {
  rc::CCompiler compiler;
  compiler.ParseText("dialog 12 0 0 10 10\n  control static 5 0 0 5 5 \"#3\" style SS_BITMAP\nend\n", "a.qrc",
                     kBuiltIn);
  compiler.ParseText("bitmap 3 strip.png\n", "b.qrc", kBuiltIn);
  compiler.CheckNamedBitmaps();
  EXPECT_TRUE(compiler.GetErrors().empty()) << compiler.GetErrors().front();
}

TEST(Compiler, TheToolkitsCustomListIsAKnownClass) {
  rc::CCompiler compiler;
  // The mixed case is deliberate: the class is accepted in any case and comes back from the bundle
  // in lower case.
  compiler.ParseText("dialog 11 0 0 10 10\n  control CustomList 5 0 0 5 5 \"\"\nend\n", "a.qrc", kBuiltIn);
  EXPECT_TRUE(compiler.GetErrors().empty()) << compiler.GetErrors().front();
  std::vector<uint8_t> bytes = compiler.WriteBundle();
  std::string error;
  auto module = host::CResourceModule::FromBundle(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(module) << error;
  ASSERT_TRUE(module->FindDialog(11));
  EXPECT_EQ(module->FindDialog(11)->m_controls.at(0).m_strClass, "customlist");
}

TEST(Compiler, DuplicatesAcrossFilesNameBothPlaces) {
  rc::CCompiler compiler;
  compiler.ParseText("dialog 100 0 0 10 10\nend\n", "one.qrc", kBuiltIn);
  compiler.ParseText("\ndialog 100 0 0 10 10\nend\n", "two.qrc", kBuiltIn);
  ASSERT_EQ(compiler.GetErrors().size(), 1u);
  // Both places are the "end" lines, 3 and 2, and not the lines that open the dialogs, because a
  // dialog claims its id when its block closes.
  EXPECT_EQ(compiler.GetErrors()[0], "two.qrc:3: error: duplicate dialog id 100 (first defined at one.qrc:2)");
}

TEST(Compiler, EmbeddedBundleIsTheBuiltInModule) {
  // quenrix_resources() compiled testdata/rc/builtin into this test program.
  auto builtIn = host::GetBuiltInResources();
  // The other tests hand their bytes to FromBundle. This one goes through the generated source,
  // whose registration has to have run before main.
  ASSERT_TRUE(builtIn->FindString(1));
  EXPECT_EQ(*builtIn->FindString(1), "Hello");
}

// ---- Run-time lookups and language packages

class ResourceLookup : public ::testing::Test {
 protected:
  // Passing null makes the built-in module the current one, so a test does not inherit a package
  // chosen by an earlier test.
  void SetUp() override {
    host::SetCurrentResourceModule(nullptr);
    m_dir = host::testing::MakeTemporaryFolder("quenrix-rc");
    // A fatal failure in SetUp keeps the test body from running, so no files are written to a path
    // without a folder.
    ASSERT_FALSE(m_dir.empty());
    host::SetLogSink(&ResourceLookup::Capture, this);
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to be removed before the object is
    // destroyed.
    host::SetLogSink(nullptr, nullptr);
    host::SetCurrentResourceModule(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  // The sink is a plain function pointer, so the function is static and gets the fixture back from
  // the context pointer.
  static void Capture(void* context, host::ELogLevel, const char* text) {
    auto* self = static_cast<ResourceLookup*>(context);
    // Guards m_log in case a line is logged from another thread while the test reads it.
    std::lock_guard<std::mutex> guard(self->m_logLock);
    self->m_log.push_back(text);
  }
  // Returns a copy made under the lock, or an empty string when nothing has been logged yet.
  std::string LastLog() {
    std::lock_guard<std::mutex> guard(m_logLock);
    return m_log.empty() ? std::string() : m_log.back();
  }

  // A zip with the given entries.
  std::string MakeZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Writes the file into the temporary folder and returns its full path. The entries keep the
    // given order, and the case tables use this to leave out or spoil single entries.
    std::string path = m_dir + "/" + name;
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_TRUE(zip);
    for (const auto& [entry, data] : entries) {
      zip_fileinfo info{};
      EXPECT_EQ(zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION),
                ZIP_OK);
      zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
      zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
  }

  // Holds string 1 and nothing else, so any other id looked up in the package must fail. The
  // folder is passed but not read, as there is no bitmap line.
  std::string GermanBundle() {
    rc::CCompiler compiler;
    compiler.ParseText("string 1 \"Hallo\"\n", "de.qrc", m_dir);
    std::vector<uint8_t> bytes = compiler.WriteBundle();
    return std::string(bytes.begin(), bytes.end());
  }

  std::string m_dir;
  std::mutex m_logLock;
  std::vector<std::string> m_log;
};

// The bundle attribute names the zip entry that holds the resources; the tests pair it with an
// entry of that name or leave the entry out.
const char kManifest[] = R"(<languagePackage name="Deutsch" code="de" bundle="de.qrb" version="1"/>)";

TEST_F(ResourceLookup, LoadStringCopiesOrReportsAMissingId) {
  char buffer[8] = "junk";
  // The result is the length in bytes without the closing zero.
  EXPECT_EQ(LoadString(nullptr, 1, buffer, sizeof(buffer)), 5);
  EXPECT_STREQ(buffer, "Hello");
  // Truncated to the buffer, never inside a UTF-8 sequence ("Grüße": ü is two bytes).
  char small[4];
  // Four bytes leave room for three and the closing zero. The third would be the first half of ü,
  // so the copy stops after "Gr" and returns 2.
  EXPECT_EQ(LoadString(nullptr, 2, small, sizeof(small)), 2);
  EXPECT_STREQ(small, "Gr");
  // Filled again so that the empty string below is known to come from the failed call and not from
  // an earlier one.
  std::strcpy(buffer, "junk");
  SetLastError(0);
  EXPECT_EQ(LoadString(nullptr, 4242, buffer, sizeof(buffer)), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  const char* pointer = nullptr;
  // With a size of 0, LoadString takes the buffer argument as the address of a pointer and stores
  // where the text lies, copying nothing. The length is returned as usual.
  EXPECT_EQ(LoadString(nullptr, 1, reinterpret_cast<char*>(&pointer), 0), 5);
  EXPECT_STREQ(pointer, "Hello");
}

TEST_F(ResourceLookup, LoadBitmapAndLoadImage) {
  HBITMAP bitmap = LoadBitmap(host::GetResourceHandle(), MAKEINTRESOURCE(394));
  ASSERT_TRUE(bitmap);
  BITMAP info{};
  EXPECT_EQ(GetObject(bitmap, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Column 2 of row 1 is the magenta pixel; a picture read upside down would give blue here.
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 255));
  // A bitmap must be out of the device context before it is deleted, so the old one is selected
  // back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);

  SetLastError(0);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(395)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(395), IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A width and height other than 0 scale the 4 by 2 picture to 8 by 4, while 0 as above asks for
  // no scaling.
  HANDLE stretched = LoadImage(nullptr, MAKEINTRESOURCE(394), IMAGE_BITMAP, 8, 4, 0);
  ASSERT_TRUE(stretched);
  SIZE size;
  EXPECT_TRUE(host::GetBitmapSize(static_cast<HBITMAP>(stretched), &size));
  EXPECT_EQ(size.cx, 8);
  DeleteObject(stretched);
}

// Returning true for WM_INITDIALOG leaves the first focus to the dialog manager; false for all
// else leaves the message to its default handling.
INT_PTR PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A bitmap static shows the bitmap its template names and owns it until the code sets another.
TEST_F(ResourceLookup, ABitmapStaticShowsTheBitmapItsTemplateNames) {
  HWND dialog = CreateDialogParam(host::GetResourceHandle(), MAKEINTRESOURCE(1044), nullptr, PlainDialogProc, 0);
  ASSERT_TRUE(dialog);
  HBITMAP named = reinterpret_cast<HBITMAP>(SendDlgItemMessage(dialog, 7, STM_GETIMAGE, IMAGE_BITMAP, 0));
  SIZE size{};
  ASSERT_TRUE(host::GetBitmapSize(named, &size));
  EXPECT_EQ(size.cx, 4);
  EXPECT_EQ(size.cy, 2);
  // Control 8 has no picture, and asking for it gives 0 and not some default bitmap.
  EXPECT_EQ(SendDlgItemMessage(dialog, 8, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  // Replaced by the code, the template's bitmap is not handed to the caller to free.
  HBITMAP own = LoadBitmap(nullptr, MAKEINTRESOURCE(394));
  EXPECT_EQ(SendDlgItemMessage(dialog, 7, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(own)), 0);
  // The control returns a bitmap that was set by message, and it is the caller's to delete, as the
  // next line does. The one from the template, replaced above, was answered with 0 because the
  // control owns it.
  EXPECT_EQ(SendDlgItemMessage(dialog, 7, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(own));
  DeleteObject(own);
  DestroyWindow(dialog);
}

// Icons draw through their mask: what is transparent in the PNG leaves the target as it was.
TEST_F(ResourceLookup, IconsDrawThroughTheirMaskAndAreShared) {
  const host::CIconResource* resource = host::GetCurrentResourceModule()->FindIcon(7);
  ASSERT_TRUE(resource);
  // One entry per pixel of the 4 by 2 icon, with 1 for transparent: the two right-hand columns let
  // the background through.
  EXPECT_EQ(resource->m_mask, (std::vector<uint8_t>{0, 0, 1, 1, 0, 0, 1, 1}));  // alpha below half: transparent
  HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(7));
  ASSERT_TRUE(icon);
  EXPECT_EQ(LoadIcon(host::GetResourceHandle(), MAKEINTRESOURCE(7)), icon);  // shared
  EXPECT_EQ(host::GetIconResourceId(icon), 7u);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(8, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
  const RECT all{0, 0, 8, 4};
  FillRect(dc, &all, blue);
  // Width and height 0 with these flags draw the icon at its own size, so it covers x 1 to 4 and y
  // 1 to 2. Target pixel (2, 1) is therefore icon pixel (1, 0).
  EXPECT_TRUE(DrawIconEx(dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 0, 200));  // transparent
  // Icon pixel (3, 1), the last of the second row, is masked too.
  EXPECT_EQ(GetPixel(dc, 4, 2), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 200));  // outside the icon
  // Stretched to twice its size.
  FillRect(dc, &all, blue);
  // At twice the size and drawn from the corner, target (3, 1) falls on icon pixel (1, 0), which
  // is green, and (5, 1) on (2, 0), which is transparent.
  EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, 8, 4, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 5, 1), RGB(0, 0, 200));
  // DestroyIcon reports success, but the next load has to return the same handle, as other users
  // may still hold it.
  EXPECT_TRUE(DestroyIcon(icon));  // a shared icon stays
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(7)), icon);
  SelectObject(dc, old);
  DeleteObject(blue);
  DeleteObject(target);
  DeleteDC(dc);

  SetLastError(0);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(8)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  SetLastError(0);
  // An invented handle has to be recognised as no icon and refused with an error code, without
  // being used as a pointer.
  EXPECT_FALSE(DrawIcon(nullptr, 0, 0, reinterpret_cast<HICON>(0x12345)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
}

TEST_F(ResourceLookup, SystemCursorsAreSharedPicturesWithHotSpots) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  ASSERT_TRUE(arrow);
  ASSERT_TRUE(hand);
  EXPECT_NE(arrow, hand);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  // The numbers are the Windows ids behind IDC_ARROW and IDC_HAND.
  EXPECT_EQ(host::GetSystemCursorId(arrow), 32512u);
  EXPECT_EQ(host::GetSystemCursorId(hand), 32649u);
  SIZE size{};
  // Starts at -1 because the expected y is 0: a call that left the point unset would otherwise
  // pass that check.
  POINT hotSpot{-1, -1};
  ASSERT_TRUE(host::GetIconSize(hand, &size, &hotSpot));
  EXPECT_EQ(hotSpot.x, 5);
  EXPECT_EQ(hotSpot.y, 0);
  // An ordinary icon is not a system cursor, and 0 says so.
  EXPECT_EQ(host::GetSystemCursorId(LoadIcon(nullptr, MAKEINTRESOURCE(7))), 0u);
  SetLastError(0);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ResourceLookup, LanguagePackageBecomesCurrentWithoutFallback) {
  std::string path = MakeZip("de.zip", {{"manifest.xml", kManifest}, {"de.qrb", GermanBundle()}});
  // Makes the package current for the whole process; TearDown puts the built-in module back.
  ASSERT_TRUE(host::SelectLanguagePackage(path.c_str()));
  EXPECT_EQ(host::GetCurrentResourceModule()->GetLanguageCode(), "de");
  char buffer[16];
  EXPECT_EQ(LoadString(nullptr, 1, buffer, sizeof(buffer)), 5);
  EXPECT_STREQ(buffer, "Hallo");
  // Not in the package: no fallback to the built-in text.
  EXPECT_EQ(LoadString(nullptr, 20108, buffer, sizeof(buffer)), 0);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(394)), nullptr);
  // The built-in module is still reachable through its own handle.
  EXPECT_EQ(LoadString(host::GetBuiltInResources()->GetHandle(), 1, buffer, sizeof(buffer)), 5);
}

TEST_F(ResourceLookup, MalformedPackagesAreRefusedAndBuiltInStaysCurrent) {
  std::string bundle = GermanBundle();
  std::string damaged = bundle;
  // The last bytes belong to the payload, so the header stays valid and only the checksum fails.
  damaged[damaged.size() - 2] ^= 0x01;
  std::string notZip = m_dir + "/plain.zip";
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // package is opened.
  std::ofstream(notZip) << "this is not a zip";
  struct Case {
    std::string path;
    const char* reason;
  };
  // The cases follow the path of loading: open the zip, find and parse the manifest, check its
  // fields, find the bundle and check its contents. The last case has no bundle entry at all,
  // since the name alone must be refused.
  const Case cases[] = {
      {notZip, "it is not a readable zip file"},
      {m_dir + "/absent.zip", "it is not a readable zip file"},
      {MakeZip("nomanifest.zip", {{"de.qrb", bundle}}), "it has no manifest.xml"},
      {MakeZip("badxml.zip", {{"manifest.xml", "<languagePackage"}, {"de.qrb", bundle}}), "not well-formed XML"},
      {MakeZip("fields.zip", {{"manifest.xml", "<languagePackage name=\"x\"/>"}}), "lacks languagePackage"},
      {MakeZip("nobundle.zip", {{"manifest.xml", kManifest}}), "it has no de.qrb"},
      {MakeZip("checksum.zip", {{"manifest.xml", kManifest}, {"de.qrb", damaged}}), "checksum does not match"},
      {MakeZip("garbage.zip", {{"manifest.xml", kManifest}, {"de.qrb", "QRB1garbage"}}), "not a resource bundle"},
      {MakeZip("path.zip",
               {{"manifest.xml", R"(<languagePackage name="x" code="x" bundle="../de.qrb" version="1"/>)"}}),
       "not a plain file name"},
  };
  auto builtIn = host::GetBuiltInResources();
  for (const Case& c : cases) {
    EXPECT_FALSE(host::SelectLanguagePackage(c.path.c_str())) << c.path;
    std::string line = LastLog();
    EXPECT_NE(line.find("Language package \"" + c.path + "\" refused"), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    // The same module object as before the call, not merely one with the same content.
    EXPECT_EQ(host::GetCurrentResourceModule(), builtIn);
  }
  char buffer[16];
  EXPECT_EQ(LoadString(nullptr, 1, buffer, sizeof(buffer)), 5);
  EXPECT_STREQ(buffer, "Hello");
}

// The counterpart to the test above: the same damaged bundle that cannot be selected still gives
// its name here.
TEST_F(ResourceLookup, ThePackageNameIsReadFromTheManifestWithoutReadingTheBundle) {
  std::string damaged = GermanBundle();
  damaged[damaged.size() - 2] ^= 0x01;
  // The list of packages names a package whose bundle is there; its contents are checked when it
  // is chosen.
  EXPECT_EQ(host::ReadLanguagePackageName(
                MakeZip("de.zip", {{"manifest.xml", kManifest}, {"de.qrb", GermanBundle()}}).c_str()),
            "Deutsch");
  EXPECT_EQ(host::ReadLanguagePackageName(
                MakeZip("checksum.zip", {{"manifest.xml", kManifest}, {"de.qrb", damaged}}).c_str()),
            "Deutsch");
  const struct {
    std::string path;
    const char* reason;
  } refused[] = {
      {MakeZip("nobundle.zip", {{"manifest.xml", kManifest}}), "it has no de.qrb"},
      {MakeZip("badxml.zip", {{"manifest.xml", "<languagePackage"}, {"de.qrb", damaged}}), "not well-formed XML"},
      {m_dir + "/absent.zip", "it is not a readable zip file"},
  };
  for (const auto& c : refused) {
    // A refusal returns an empty name and logs the reason. Here a missing bundle entry counts as a
    // refusal, while a damaged one does not.
    EXPECT_EQ(host::ReadLanguagePackageName(c.path.c_str()), "") << c.path;
    EXPECT_NE(LastLog().find(c.reason), std::string::npos) << LastLog();
  }
}

// A PNG file of a plain image, written by cairo.
void WritePng(const std::string& path, int width, int height) {
  // A new cairo surface is cleared, so the image is black and shrinks to a small file whatever its
  // width. The ASSERT needs a void function, hence no result.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  ASSERT_EQ(cairo_surface_write_to_png(image, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(image);
}

// A PNG file of just a header that claims the size (what is refused is never decoded).
void WritePngHeader(const std::string& path, uint32_t width, uint32_t height) {
  std::string ihdr = "IHDR";
  // PNG stores numbers highest byte first: 8192 is written as 00 00 20 00.
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>(v >> shift);
  // Bit depth 8 and colour type 2 (RGB), then zero for compression, filter and interlacing. The
  // length 5 is given because the text would otherwise end at its first zero byte.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  // A PNG chunk's checksum covers its type and data, here 4 + 13 bytes, but not the length in
  // front.
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
  // The 8-byte signature and the chunk length 13 (0x0d). The whole file is 33 bytes, enough to
  // pass the compiler's PNG check.
  std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
  png += ihdr;
  for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(crc >> shift);
  std::ofstream(path, std::ios::binary) << png;
}

TEST_F(ResourceLookup, BitmapsLargerThanTheLargestScreenAreRefusedBeforeTheyAreDecoded) {
  // Bitmaps are drawn on a screen of at most 8192 by 8192 pixels. A larger one, or bitmaps that
  // together hold more pixels than that screen, would let a bundle of a few kilobytes of
  // compressed PNG claim gigabytes when it is read.
  WritePng(m_dir + "/widest.png", 8192, 1);
  // One pixel over the limit, to pin the edge together with the 8192 above, which is accepted.
  WritePng(m_dir + "/wider.png", 8193, 1);
  // 8192 by 4096 is exactly half the allowed total. Two of them just fit, so the third bitmap,
  // though only 8192 pixels large, is the one that the error names.
  WritePngHeader(m_dir + "/half.png", 8192, 4096);
  WritePngHeader(m_dir + "/huge.png", 30000, 30000);
  struct Case {
    const char* source;
    const char* error;  // null: the bundle is taken
  };
  const Case cases[] = {
      {"bitmap 1 widest.png\n", nullptr},
      {"bitmap 1 wider.png\n", "bitmap 1 is larger than a screen (8193 x 1 pixels)"},
      {"bitmap 1 huge.png\n", "bitmap 1 is larger than a screen (30000 x 30000 pixels)"},
      {"bitmap 1 half.png\nbitmap 2 half.png\nbitmap 3 widest.png\n",
       "the bitmaps hold more pixels than a screen (from bitmap 3 on)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    rc::CCompiler compiler;
    compiler.ParseText(c.source, "big.qrc", m_dir);
    // The compiler itself sets no limit on size, so each case has to get this far. The refusal
    // comes from FromBundle.
    ASSERT_TRUE(compiler.GetErrors().empty()) << compiler.GetErrors().front();
    const std::vector<uint8_t> bytes = compiler.WriteBundle();
    std::string error;
    auto module = host::CResourceModule::FromBundle(bytes.data(), bytes.size(), &error);
    if (!c.error) {
      ASSERT_TRUE(module) << error;
      EXPECT_EQ(module->FindBitmap(1)->m_nWidth, 8192);
    } else {
      EXPECT_EQ(module, nullptr);
      EXPECT_EQ(error, c.error);
    }
  }
}

// A handle may outlive its module. The lookup then has to find nothing, instead of reaching freed
// memory.
TEST_F(ResourceLookup, StaleModuleHandleIsRefused) {
  HINSTANCE stale;
  {
    std::vector<uint8_t> bytes = CompileBuiltIn();
    // The error argument may be null when the reason is not wanted.
    auto module = host::CResourceModule::FromBundle(bytes.data(), bytes.size(), nullptr);
    stale = module->GetHandle();
    EXPECT_TRUE(host::LookupResourceModule(stale));
  }
  // The module was released at the end of the block above, and its handle went out of use with it.
  EXPECT_EQ(host::LookupResourceModule(stale), nullptr);
  EXPECT_FALSE(host::SetResourceHandle(stale));
  char buffer[8] = "x";
  EXPECT_EQ(LoadString(stale, 1, buffer, sizeof(buffer)), 0);
  // Even with a stale handle the buffer is emptied, so the "x" from before does not remain.
  EXPECT_STREQ(buffer, "");
}

}  // namespace

/*
 * Turns the current screen into a GIF file and a line-by-line text account of what it shows, which
 * travels as the GIF's comment. Save drives the work: it captures the image into m_gif, refreshes
 * m_strDescription through BuildScreenDescription, chooses a file name and writes through
 * WriteImage. The description is collected top down, from the build and messages to the top
 * window's page, whose direct children go one by one through DescribeControl. Both the image and
 * the description stay in the object between calls, which is what lets a later Save reuse the
 * earlier text. Save doesn't look at free space itself; CheckSpace is a separate call.
 */
#include "ShellLib/ScreenSnapSaver.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/file/SafeFileHandler.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "ShellLib/SystemSnap.h"
#include "host/controls/Controls.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "host/kernel/Tick.h"
#include "host/mfc/Wnd.h"

namespace {

// Class tags of the reported class names, searched in this order.
const std::pair<const char*, const char*> kClassTags[] = {
    {"CMultipleColumnListBox", "MCLB"},
    {"CMachineIconStatic", "MIS"},
    {"CTwoColumnListBox", "TCLB"},
    {"CVerticalGuidanceFloatingPage", "VGFP"},
    {"CImageListFloatingPage", "ILFP"},
    {"CBitmapFloatingPage", "BFP"},
    {"CBitmapCaptionFloatingPage", "BCFP"},
    {"CLaserStrikeControl", "LSC"},
    {"CDiagramStatic", "DS"},
    {"CCStringLabelledEnumEdit", "SLEE"},
    {"CEnumEdit", "EE"},
    {"CLabelledEnumEdit", "LEE"},
    {"CIconStatic", "IS"},
    {"CGraphicalScreenControl", "GSC"},
    {"CProfileViewControl", "PVC"},
    {"CProfileDescriptionControl", "PDC"},
};

// Slot numbers compared with the result of FontNumber.
constexpr int kBoldDialogFont = 3;
constexpr int kBigBoldDialogFont = 4;
constexpr int kClassNameLimit = 100;
constexpr int kTreeItemTextLimit = 1023;

TraceHandle ErrorLine() { return TraceHandle{GetDefaultTraceCategory(), 3}; }

// Each line ends with its own line feed, the last one included, so pieces built separately can
// simply be concatenated.
void AddLine(std::string* text, const std::string& line) {
  *text += line;
  *text += '\n';
}

// The buffer has one character more than the reported length for the terminating null. The string
// is then cut to the count really copied, because the reported length may exceed it: the text can
// change between the two calls. For "OK" the length is 2, the buffer 3 and the result 2
// characters.
std::string WindowText(HWND window) {
  const int length = GetWindowTextLength(window);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowText(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

// Window class names aren't case-sensitive, so they are lowered before DescribeControl compares
// them with its lower-case literals. If the name can't be read, the zeroed buffer gives an empty
// string, which matches no branch.
std::string LowerClassName(HWND window) {
  char name[kClassNameLimit + 1] = {};
  GetClassName(window, name, kClassNameLimit + 1);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A null font, or one that is in no slot, gives kFontSlotCount, one past the last valid slot.
int FontNumber(HFONT font) {
  if (!font) return kFontSlotCount;
  for (int slot = 0; slot < kFontSlotCount; ++slot)
    if (GetFontSlot(slot) == font) return slot;
  return kFontSlotCount;
}

// Without a reported class every item is one line tagged LB: the selected second item "Speed" of
// control 1200 gives IDC1200:LB=1,"Speed",*. With one, a header line marked "*=" carries the
// reported value, then every item is split at its tabs. In a CTwoColumnListBox the first item
// "Speed<tab>12" gives IDC1200:TCLB=0,0,"Speed" and IDC1200:TCLB=0,1,"12".
void DescribeListBox(HWND control, int id, const std::string& reportedClass, const std::string& reportedValue,
                     std::string* text) {
  std::string tag = "LB";
  const bool split = !reportedClass.empty();
  if (split) {
    tag = GetClassTag(reportedClass);
    AddLine(text, FormatString("IDC%d:%s*=%s", id, tag.c_str(), reportedValue.c_str()));
  }
  const int count = static_cast<int>(SendMessage(control, LB_GETCOUNT, 0, 0));
  const int selection = static_cast<int>(SendMessage(control, LB_GETCURSEL, 0, 0));
  for (int i = 0; i < count; ++i) {
    const LRESULT length = SendMessage(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // LB_GETTEXTLEN doesn't count the terminating null, so one character is added; an empty item
    // still needs a buffer of one.
    std::string item(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    SendMessage(control, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    // Drops the terminating null, so that the search for tabs and the quoting see only the text.
    item.resize(std::strlen(item.c_str()));
    // With no selection LB_GETCURSEL returns -1, which equals no index, so no item gets the mark.
    const char* suffix = i == selection ? ",*" : "";
    if (!split) {
      AddLine(text, FormatString("IDC%d:%s=%d,%s%s", id, tag.c_str(), i, QuoteDescriptionText(item).c_str(), suffix));
      continue;
    }
    size_t start = 0;
    // The loop ends at the cell that has no tab after it. An item without tabs is one cell in
    // column 0, and a tab at the end yields a last, empty cell.
    for (int column = 0;; ++column) {
      const size_t tab = item.find('\t', start);
      const std::string cell = item.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      AddLine(text, FormatString("IDC%d:%s=%d,%d,%s%s", id, tag.c_str(), i, column, QuoteDescriptionText(cell).c_str(),
                                 suffix));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
  }
}

// Walks siblings in the loop and children by recursion, so a parent's line comes directly before
// those of its subtree. A null item ends the walk, which covers both an empty tree and a leaf.
// Children of collapsed items are listed too; the expanded flag tells them apart.
void DescribeTreeItems(HWND control, int id, HTREEITEM item, int depth, std::string* text) {
  for (; item; item = reinterpret_cast<HTREEITEM>(
                   SendMessage(control, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    // Declared inside the loop so that it's zeroed again for each item and no text carries over
    // from the one before.
    char buffer[kTreeItemTextLimit + 1] = {};
    TVITEM tv{};
    tv.mask = TVIF_TEXT | TVIF_STATE | TVIF_IMAGE | TVIF_HANDLE;
    tv.hItem = item;
    tv.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    tv.pszText = buffer;
    tv.cchTextMax = kTreeItemTextLimit + 1;
    SendMessage(control, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    // After the tag come the depth (0 for root items), 1 if expanded, the image index and the
    // quoted text, with ",*" added for the selected item.
    AddLine(text, FormatString("IDC%d:TC=%s%d,%d,%d,%s%s", id, "", depth, (tv.state & TVIS_EXPANDED) ? 1 : 0, tv.iImage,
                               QuoteDescriptionText(buffer).c_str(), (tv.state & TVIS_SELECTED) ? ",*" : ""));
    const auto child =
        reinterpret_cast<HTREEITEM>(SendMessage(control, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    DescribeTreeItems(control, id, child, depth + 1, text);
  }
}

}  // namespace

// Whole names are compared, case included, so CBitmapCaptionFloatingPage can't be taken for
// CBitmapFloatingPage.
std::string GetClassTag(const std::string& className) {
  for (const auto& [name, tag] : kClassTags)
    if (className == name) return tag;
  return className;
}

std::string QuoteDescriptionText(const std::string& text) { return QuoteTestString(text); }

// The window class picks the kind of line, and the class the control reports about itself refines
// the tag. A visible control of a class not handled here contributes at most its font line.
std::string DescribeControl(HWND control) {
  std::string text;
  const std::string className = LowerClassName(control);
  std::string reportedClass;
  std::string reportedValue;
  // SendMessage returns only after the control has handled the message, so pointers to locals are
  // fine. The return value isn't needed: a control that doesn't answer leaves both strings empty,
  // and the branches below test for that.
  SendMessage(control, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&reportedClass),
              reinterpret_cast<LPARAM>(&reportedValue));
  const int id = GetDlgCtrlID(control);
  const std::string quoted = QuoteDescriptionText(WindowText(control));

  // IsWindowVisible also considers the parents, so on a page that isn't visible every control is
  // reported as hidden. The test precedes the one for -1, so a hidden control with that number
  // still gets a line.
  if (!IsWindowVisible(control)) {
    AddLine(&text, FormatString("IDC%d:hidden", id));
    return text;
  }
  // -1 is the usual number of static controls that the program never addresses; a line could not
  // tell them apart.
  if (id == -1) return text;

  const int font = FontNumber(reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)));
  if (font == kBoldDialogFont) AddLine(&text, FormatString("IDC%d:font=%s", id, "BoldDialog"));
  if (font == kBigBoldDialogFont) AddLine(&text, FormatString("IDC%d:font=%s", id, "BigBoldDialog"));

  if (className == "button") {
    AddLine(&text, FormatString("IDC%d:T=%s", id, quoted.c_str()));
  } else if (className == "msctls_progress32") {
    PBRANGE range{};
    SendMessage(control, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    const int position = static_cast<int>(SendMessage(control, PBM_GETPOS, 0, 0));
    AddLine(&text, FormatString("IDC%d:progress=%d,%d,%d", id, range.iLow, range.iHigh, position));
  } else if (className == "static") {
    // A static control that reports a class is described by its own value. Otherwise its text is
    // used, except for bitmaps, which show none. The type is a number in the low style bits, not a
    // flag, hence the mask before the comparison.
    if (!reportedClass.empty()) {
      AddLine(&text, FormatString("IDC%d:%s=%s", id, GetClassTag(reportedClass).c_str(), reportedValue.c_str()));
    } else if ((static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & SS_TYPEMASK) != SS_BITMAP) {
      AddLine(&text, FormatString("IDC%d:T=%s", id, quoted.c_str()));
    }
  } else if (className == "edit") {
    if (!reportedClass.empty()) {
      // A reported value is written as it came; the window text that stands in for an empty one is
      // already quoted.
      const std::string& value = reportedValue.empty() ? quoted : reportedValue;
      AddLine(&text, FormatString("IDC%d:%s=%s", id, GetClassTag(reportedClass).c_str(), value.c_str()));
    } else {
      AddLine(&text, FormatString("IDC%d:E=%s", id, quoted.c_str()));
    }
  } else if (className == "listbox") {
    DescribeListBox(control, id, reportedClass, reportedValue, &text);
  } else if (className == "systreeview32") {
    const auto root = reinterpret_cast<HTREEITEM>(SendMessage(control, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    DescribeTreeItems(control, id, root, 0, &text);
  } else if (className == "customlist") {
    AddLine(&text, FormatString("CL%d=%s", id, reportedValue.c_str()));
  }
  return text;
}

CScreenSnapSaver::CScreenSnapSaver(HWND parent, std::string sourceBranch, std::string sourceRevision,
                                   std::string manufacturer)
    : m_hParent(parent),
      m_strSourceBranch(std::move(sourceBranch)),
      m_strSourceRevision(std::move(sourceRevision)),
      m_strManufacturer(std::move(manufacturer)) {}

bool CScreenSnapSaver::HasFreeSpace(const std::string& folder, ULONGLONG bytes) {
  return SystemSnap::HasFreeStorageSpace(folder, bytes);
}

SYSTEMTIME CScreenSnapSaver::GetUtcTime() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return now;
}

bool CScreenSnapSaver::CaptureScreen() { return m_gif.CaptureScreen(std::string()); }

int CScreenSnapSaver::CheckSpace(const std::string& folder) {
  if (HasFreeSpace(folder, kScreenSnapSpaceBytes)) return kSaved;
  WriteTraceIfEnabled(ErrorLine(), "*FAILED* Not enough data card space to save screen to file.");
  return kNotEnoughSpace;
}

// Only returns the text; Save stores it in m_strDescription. Lines come in a fixed order: build,
// messages, soft keys, the owner's own lines, the page, and the machine type last.
std::string CScreenSnapSaver::BuildScreenDescription(CScreenDescriptionOwner& owner,
                                                     const std::string& machineTypeName) const {
  std::string text;
  if (!m_strSourceBranch.empty())
    AddLine(&text, FormatString("SVN_REV=\"%s\",%s", m_strSourceBranch.c_str(), m_strSourceRevision.c_str()));
  AddLine(&text, "MANUFACTURER=" + m_strManufacturer);
  AddLine(&text, "LAYOUT=PX765");

  int kind = CScreenDescriptionOwner::kNoWindow;
  HWND top = owner.GetTopManagedWindow(&kind);
  const bool mainOnTop = kind == CScreenDescriptionOwner::kApplicationWindow;

  CFlashingMessageDescription flashing;
  // A flashing message is listed when the main window is on top or when its mode is 2. With a
  // dialog on top, a message of mode 1 is left out.
  if (owner.GetFlashingMessage(&flashing) && (mainOnTop || flashing.m_nMode == 2)) {
    AddLine(&text, FormatString("FM=%s,%s,%u", QuoteDescriptionText(flashing.m_strPrimary).c_str(),
                                QuoteDescriptionText(flashing.m_strSecondary).c_str(), flashing.m_nIconId));
  }
  std::string primary;
  std::string secondary;
  if (owner.GetNewestTransientMessage(&primary, &secondary)) {
    AddLine(&text,
            FormatString("AM=%s,%s", QuoteDescriptionText(primary).c_str(), QuoteDescriptionText(secondary).c_str()));
  }

  CWnd* pageWindow = nullptr;
  CSoftkeyButtonArray* softkeys = nullptr;
  // If the top window doesn't answer, both pointers are reset, so nothing it may have written to
  // them is used.
  if (top &&
      !SendMessage(top, UWM_QUERY_PAGE, reinterpret_cast<WPARAM>(&pageWindow), reinterpret_cast<LPARAM>(&softkeys))) {
    pageWindow = nullptr;
    softkeys = nullptr;
  }
  HWND page = pageWindow ? pageWindow->m_hWnd : nullptr;
  if (softkeys) {
    for (int i = 0; i < CSoftkeyButtonArray::kButtonCount; ++i) {
      // Every position gets a line, also one without a button, which reads as bitmap 0 with an
      // empty caption. The numbering therefore doesn't shift.
      const auto key = softkeys->GetButton(i);
      AddLine(&text, FormatString("SK%d=%d:%s", i, key ? static_cast<int>(key->GetBitmapId()) : 0,
                                  QuoteDescriptionText(key ? key->GetCaption() : std::string()).c_str()));
    }
  }

  owner.AppendScreenDescription(&text, mainOnTop);

  if (page) {
    int dialogId = 0;
    // A page that doesn't answer counts as number 0 and gets no lines. -1 leads to the message box
    // line, and other numbers to the title followed by the child controls.
    if (!SendMessage(page, UWM_QUERY_DIALOG_ID, reinterpret_cast<WPARAM>(&dialogId), 0)) dialogId = 0;
    if (dialogId == -1) {
      std::string message;
      std::string whatToDo;
      // A page that says it's a message box but isn't a CQM_MessageBox still gets its line, with
      // the title and two empty texts.
      if (auto* box = dynamic_cast<CQM_MessageBox*>(pageWindow)) {
        message = box->GetMessageText();
        whatToDo = box->GetWhatToDoText();
      }
      AddLine(&text, FormatString("MB=%s,%s,%s", QuoteDescriptionText(WindowText(page)).c_str(),
                                  QuoteDescriptionText(message).c_str(), QuoteDescriptionText(whatToDo).c_str()));
    } else if (dialogId != 0) {
      AddLine(&text, FormatString("IDD%d=%s", dialogId, QuoteDescriptionText(WindowText(page)).c_str()));
      // Visits direct children only, in their window order; controls nested deeper aren't
      // described.
      for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        text += DescribeControl(child);
    }
  }

  AddLine(&text, "MACHINE_TYPE=" + machineTypeName);
  return text;
}

// The comment is set anew at each write, so m_strDescription must be up to date before the call.
bool CScreenSnapSaver::WriteImage(const std::string& path) {
  m_gif.m_strComment = m_strDescription;
  return m_gif.WriteGif(path.c_str());
}

// kImageOnly leaves early with the caller's name and ignores systemSnap. The other modes name the
// file by UTC time, and only they can start a system snapshot.
int CScreenSnapSaver::Save(CScreenDescriptionOwner& owner, const std::string& folder, const std::string& name,
                           const std::string& machineTypeName, const std::string& baseFolder, bool systemSnap,
                           int mode) {
  CaptureScreen();
  // From here on the snapshot's files are made on the card.
  const CStorageCardActivity writing(eCardActivityFiles);
  const SYSTEMTIME now = GetUtcTime();
  // The fields run from year to second and are padded with zeros, so sorting by name also sorts by
  // time.
  const std::string baseName =
      FormatString("%04d%02d%02d_%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);

  std::string snapFolder = baseFolder;
  // The subfolder is created on first use. CreateDirectory makes one level only, so the base
  // folder must exist already.
  if (mode == kAutomaticSnap) {
    snapFolder += "\\AUTO-SNAPS";
    const DWORD attributes = GetFileAttributes(snapFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      CreateDirectory(snapFolder.c_str(), nullptr);
  }
  // With kKeepDescription the text of the previous Save goes into the new image; it's empty if
  // there was none.
  if (mode != kKeepDescription) m_strDescription = BuildScreenDescription(owner, machineTypeName);

  if (mode == kImageOnly) {
    // The folder and name come from a remote request: the image may go nowhere but below the
    // snapshot folder. A folder already given as a path inside it is taken relative to it.
    std::string relative = folder;
    // The trailing backslash keeps a sibling from passing as a subfolder: with base "\SNAPS",
    // "\snaps\web" becomes "web", while "\SNAPS2\web" isn't shortened.
    const std::string prefix = baseFolder + "\\";
    if (relative.size() >= prefix.size() && host::EqualsIgnoreCase(relative.substr(0, prefix.size()), prefix)) {
      relative = relative.substr(prefix.size());
    } else if (host::EqualsIgnoreCase(relative, baseFolder)) {
      relative.clear();
    }
    std::string path;
    // Folder and name are joined before the check, so ConfinePath judges the two together.
    const std::string untrusted = (relative.empty() ? std::string() : relative + "\\") + name + ".gif";
    if (!host::ConfinePath(baseFolder, untrusted, &path)) {
      WriteTraceIfEnabled(ErrorLine(), "*FAILED* Screen snap path outside the snapshot folder refused.");
      return kWriteFailed;
    }
    // Set only after the path is accepted; a refused request leaves the earlier name in place.
    m_strLastName = name;
    if (WriteImage(path)) return kSaved;
    WriteTraceIfEnabled(ErrorLine(), "*FAILED* to save screen to file.");
    return kWriteFailed;
  }

  std::string snapName = baseName;
  // Snapshots within the same second get "-001", "-002" and so on. For a system snapshot the
  // ".zsnap" name must be free as well, since both files share one name.
  for (int suffix = 1;; ++suffix) {
    const bool taken = IsExistingFile(snapFolder + "\\" + snapName + ".gif") ||
                       (systemSnap && IsExistingFile(snapFolder + "\\" + snapName + ".zsnap"));
    if (!taken) break;
    snapName = baseName + FormatString("-%03d", suffix);
  }
  m_strLastName = snapName;
  // The result is held back until the end, so a failed GIF doesn't prevent the system snapshot
  // from starting.
  const bool written = WriteImage(snapFolder + "\\" + snapName + ".gif");

  SystemSnap::PrepareSystemSnapFolder();
  if (systemSnap) {
    // The copy of the image has to be in the prepared folder before the system snapshot is
    // started.
    WriteImage(std::string(SystemSnap::kSystemSnapFolder) + "\\" + snapName + ".gif");
    SystemSnap::StartSystemSnap(snapName + ".zsnap", baseFolder);
  }
  if (!written) {
    WriteTraceIfEnabled(ErrorLine(), "*FAILED* to save screen to file.");
    return kWriteFailed;
  }
  return kSaved;
}

// When there is no window, the caller's structure is left untouched.
bool DescribeCurrentFlashingMessage(CFlashingMessageDescription* message) {
  const CQM_FlashingMessageWindow* window = GetCurrentFlashingWindow();
  if (!window) return false;
  message->m_strPrimary = window->GetMessageText();
  message->m_strSecondary = window->GetSecondaryText();
  message->m_nIconId = window->GetIconId();
  message->m_nMode = window->GetMode();
  return true;
}

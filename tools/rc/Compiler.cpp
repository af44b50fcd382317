/*
 * Turns resource source text into checked tables and writes these as a binary bundle or as C++
 * source. ParseText reads line by line: Tokenise cuts the line up, the small parsers check ranges,
 * and what passes lands in m_resources. Errors are collected instead of stopping the run, so one
 * pass reports many of them. Bitmaps named by dialogs are only noted while parsing and are checked
 * by CheckNamedBitmaps once all texts are in. WriteBundle does not look at the errors, so a caller
 * has to check GetErrors before it uses the result.
 */
#include "tools/rc/Compiler.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/resources/BundleFormat.h"

namespace rc {
namespace {

// Style names the sources may use, with their Windows values.
struct CStyleName {
  const char* m_pName;
  uint32_t m_nValue;
};
// Names are matched exactly, including case. Several entries are numbers within a field and not
// single bits, so joining them gives another member of the field: SS_CENTER | SS_RIGHT is 1 | 2 =
// 3, which is SS_ICON. Entries of value 0, such as TBS_HORZ, are accepted but change nothing.
// WS_CAPTION covers WS_BORDER and WS_DLGFRAME, so ~WS_CAPTION clears both.
const CStyleName kStyles[] = {
    {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_TOPMOST", 0x00000008}, {"WS_EX_TRANSPARENT", 0x00000020},
    {"WS_EX_TOOLWINDOW", 0x00000080}, {"WS_EX_WINDOWEDGE", 0x00000100}, {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_CONTROLPARENT", 0x00010000}, {"WS_EX_STATICEDGE", 0x00020000},
    {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_3DLOOK", 0x0004},
    {"DS_FIXEDSYS", 0x0008}, {"DS_NOFAILCREATE", 0x0010}, {"DS_CONTROL", 0x0400}, {"DS_CENTER", 0x0800},
    {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000},
    {"SS_LEFT", 0x00}, {"SS_CENTER", 0x01}, {"SS_RIGHT", 0x02}, {"SS_ICON", 0x03}, {"SS_BLACKRECT", 0x04},
    {"SS_GRAYRECT", 0x05}, {"SS_WHITERECT", 0x06}, {"SS_BLACKFRAME", 0x07}, {"SS_GRAYFRAME", 0x08},
    {"SS_WHITEFRAME", 0x09}, {"SS_SIMPLE", 0x0B}, {"SS_LEFTNOWORDWRAP", 0x0C}, {"SS_OWNERDRAW", 0x0D},
    {"SS_BITMAP", 0x0E}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
    {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
    {"SS_ENDELLIPSIS", 0x4000},
    {"BS_PUSHBUTTON", 0x00}, {"BS_DEFPUSHBUTTON", 0x01}, {"BS_CHECKBOX", 0x02}, {"BS_AUTOCHECKBOX", 0x03},
    {"BS_RADIOBUTTON", 0x04}, {"BS_3STATE", 0x05}, {"BS_AUTO3STATE", 0x06}, {"BS_GROUPBOX", 0x07},
    {"BS_AUTORADIOBUTTON", 0x09}, {"BS_OWNERDRAW", 0x0B}, {"BS_LEFTTEXT", 0x20}, {"BS_BITMAP", 0x80},
    {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300}, {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800},
    {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000},
    {"BS_FLAT", 0x8000},
    {"ES_LEFT", 0x00}, {"ES_CENTER", 0x01}, {"ES_RIGHT", 0x02}, {"ES_MULTILINE", 0x04}, {"ES_UPPERCASE", 0x08},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    {"LBS_NOTIFY", 0x0001}, {"LBS_SORT", 0x0002}, {"LBS_NOREDRAW", 0x0004}, {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_OWNERDRAWFIXED", 0x0010}, {"LBS_OWNERDRAWVARIABLE", 0x0020}, {"LBS_HASSTRINGS", 0x0040},
    {"LBS_USETABSTOPS", 0x0080}, {"LBS_NOINTEGRALHEIGHT", 0x0100}, {"LBS_MULTICOLUMN", 0x0200},
    {"LBS_WANTKEYBOARDINPUT", 0x0400}, {"LBS_EXTENDEDSEL", 0x0800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"LBS_STANDARD", 0x00A00003},
    {"TVS_HASBUTTONS", 0x0001}, {"TVS_HASLINES", 0x0002}, {"TVS_LINESATROOT", 0x0004},
    {"TVS_EDITLABELS", 0x0008}, {"TVS_DISABLEDRAGDROP", 0x0010}, {"TVS_SHOWSELALWAYS", 0x0020},
    {"TVS_CHECKBOXES", 0x0100}, {"TVS_TRACKSELECT", 0x0200}, {"TVS_SINGLEEXPAND", 0x0400},
    {"TVS_FULLROWSELECT", 0x1000}, {"TVS_NOSCROLL", 0x2000}, {"TVS_NOHSCROLL", 0x8000},
    {"TBS_AUTOTICKS", 0x0001}, {"TBS_VERT", 0x0002}, {"TBS_HORZ", 0x0000}, {"TBS_TOP", 0x0004},
    {"TBS_BOTTOM", 0x0000}, {"TBS_LEFT", 0x0004}, {"TBS_RIGHT", 0x0000}, {"TBS_BOTH", 0x0008},
    {"TBS_NOTICKS", 0x0010}, {"TBS_ENABLESELRANGE", 0x0020}, {"TBS_FIXEDLENGTH", 0x0040},
    {"TBS_NOTHUMB", 0x0080},
    {"PBS_SMOOTH", 0x01}, {"PBS_VERTICAL", 0x04},
    {"SBS_HORZ", 0x0000}, {"SBS_VERT", 0x0001}, {"SBS_TOPALIGN", 0x0002}, {"SBS_LEFTALIGN", 0x0002},
    {"SBS_BOTTOMALIGN", 0x0004}, {"SBS_RIGHTALIGN", 0x0004}, {"SBS_SIZEBOX", 0x0008},
};

// The control classes the window system provides, and the toolkit's owner-drawn list, which the
// program registers before it opens a dialog that holds one.
const char* const kClasses[] = {
    "static",    "button",    "edit", "listbox", "systreeview32", "msctls_trackbar32", "msctls_progress32",
    "scrollbar", "customlist"};

// Child and visible are the starting style of a control; the caption and font bits are added when
// a dialog block ends.
constexpr uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsCaption = 0x00C00000, kDsSetFont = 0x40;
// The kind of a static is a number in the low five bits, so it must be compared under the mask:
// SS_BITMAP | SS_NOTIFY is 0x10E, and 0x10E & 0x1F gives 0x0E.
constexpr uint32_t kSsTypeMask = 0x1F, kSsBitmap = 0x0E;
// WS_POPUP | WS_BORDER | WS_SYSMENU, the usual default of a dialog without a style line.
constexpr uint32_t kDefaultDialogStyle = 0x80880000;

// Splits a line into tokens: words, numbers, quoted strings (with \" \\ \n \t escapes) and '|'.
struct CToken {
  // For a quoted string, the text without its quotes and with the escapes already replaced.
  std::string m_text;
  // Keeps text apart from syntax: a quoted "style" or "|" is never taken for the keyword or the
  // separator, and a quoted number is not a number.
  bool m_bQuoted = false;
};

// Appends the tokens of one line to out. On false, error holds the reason and out may already hold
// the tokens before the fault, so the caller drops the line.
bool Tokenise(const std::string& line, std::vector<CToken>* out, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // A '#' outside quotes starts a comment that runs to the end of the line. Inside quotes it
      // is ordinary text, which is why a bitmap reference is written as "#4" with the quotes.
      break;
    } else if (c == '"') {
      CToken t;
      t.m_bQuoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // A backslash as the last character leaves closed false, so the line is reported as an
          // unterminated string.
          if (i >= line.size()) break;
          char e = line[i++];
          switch (e) {
            case 'n': t.m_text += '\n'; break;
            case 't': t.m_text += '\t'; break;
            case 'r': t.m_text += '\r'; break;
            case '\\': t.m_text += '\\'; break;
            case '"': t.m_text += '"'; break;
            // Any other escape is an error, so a path with single backslashes is not silently
            // changed.
            default: *error = std::string("unknown escape \\") + e; return false;
          }
        } else {
          t.m_text += d;
        }
      }
      if (!closed) {
        *error = "unterminated string";
        return false;
      }
      // Pushed even when the text is empty: a control line needs its "" to count as the eighth
      // token.
      out->push_back(t);
    } else if (c == '|') {
      // The bar is a token of its own even without blanks around it: WS_POPUP|WS_CHILD gives three
      // tokens.
      out->push_back(CToken{"|", false});
      ++i;
    } else {
      CToken t;
      // The branches above have taken every character that stops this loop, so it takes at least
      // one character and the outer loop always moves on.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '|' &&
             line[i] != '"' && line[i] != '#')
        t.m_text += line[i++];
      out->push_back(t);
    }
  }
  return true;
}

// Reads an unquoted integer and leaves *out alone on failure. Base 0 follows the C prefixes: 0x10
// is 16, and 010 is octal 8. A number too large for 64 bits is clamped by strtoll, and the range
// checks of the callers then refuse it.
bool ParseNumber(const CToken& t, int64_t* out) {
  if (t.m_bQuoted || t.m_text.empty()) return false;
  const char* s = t.m_text.c_str();
  char* end = nullptr;
  bool negative = *s == '-';
  int64_t v = std::strtoll(negative ? s + 1 : s, &end, 0);
  // Refuses trailing characters, as in "12px", and a lone "-", where no digit was read.
  if (*end != 0 || end == (negative ? s + 1 : s)) return false;
  *out = negative ? -v : v;
  return true;
}

// Ids are unsigned 16-bit numbers, the range MAKEINTRESOURCE can carry.
bool ParseId(const CToken& t, uint32_t* out) {
  int64_t v;
  if (!ParseNumber(t, &v) || v < 0 || v > 0xFFFF) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Positions and sizes are held to the signed 16-bit range. Negative values pass, for sizes as
// well.
bool ParseCoordinate(const CToken& t, int32_t* out) {
  int64_t v;
  if (!ParseNumber(t, &v) || v < -32768 || v > 32767) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// A style expression from tokens[pos]: NAME | NUMBER | ~NAME … up to a keyword or the end.
// *set gets the bits to add, *cleared the bits to remove.
bool ParseStyle(const std::vector<CToken>& tokens, size_t* pos, uint32_t* set, uint32_t* cleared, std::string* error) {
  *set = 0;
  *cleared = 0;
  // True at the start and after each '|'. It catches a leading or doubled bar, two names without a
  // bar between them and, after the loop, a missing last term.
  bool expectTerm = true;
  // Works on a copy, so *pos moves only when the whole expression is valid.
  size_t i = *pos;
  for (; i < tokens.size(); ++i) {
    const CToken& t = tokens[i];
    // The next section keyword ends the expression without being consumed, which lets one control
    // line carry both "style A" and "exstyle B".
    if (!t.m_bQuoted && (t.m_text == "style" || t.m_text == "exstyle")) break;
    if (t.m_text == "|" && !t.m_bQuoted) {
      if (expectTerm) {
        *error = "'|' without a style before it";
        return false;
      }
      expectTerm = true;
      continue;
    }
    if (!expectTerm) {
      *error = "styles must be joined with '|' (at \"" + t.m_text + "\")";
      return false;
    }
    std::string name = t.m_text;
    bool remove = !name.empty() && name[0] == '~';
    if (remove) name = name.substr(1);
    uint32_t value = 0;
    int64_t number;
    // Passing the quoted flag on makes a quoted number fail here, after which it is refused below
    // as an unknown style.
    if (ParseNumber(CToken{name, t.m_bQuoted}, &number) && number >= 0 && number <= 0xFFFFFFFFll) {
      value = static_cast<uint32_t>(number);
    } else {
      const CStyleName* found = nullptr;
      for (const CStyleName& s : kStyles)
        if (name == s.m_pName) found = &s;
      if (!found || t.m_bQuoted) {
        *error = "unknown style \"" + name + "\"";
        return false;
      }
      value = found->m_nValue;
    }
    // Both sets are gathered apart and the callers remove the cleared bits last. The order of the
    // terms thus does not matter, and a bit that is both named and negated ends up off.
    if (remove) *cleared |= value;
    else *set |= value;
    expectTerm = false;
  }
  // Reached with nothing after the keyword, or with a bar at the end as in "style WS_POPUP |".
  if (expectTerm) {
    *error = "missing style";
    return false;
  }
  *pos = i;
  return true;
}

// Looks only at the start of the file: the 8-byte signature, then the chunk type at offset 12,
// after the 4-byte chunk length. More than 24 bytes means that width and height, at offsets 16 to
// 23, are present too. The picture itself is not decoded here.
bool IsPng(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() > 24 && std::memcmp(bytes.data(), kSignature, 8) == 0 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0;
}

}  // namespace

void CCompiler::Error(const std::string& file, int line, const std::string& message) {
  m_errors.push_back(file + ":" + std::to_string(line) + ": error: " + message);
}

// Works as a machine with two states: outside a dialog, and inside one until its "end" line. A
// faulty line gives an error and is skipped, and reading goes on with the next. May be called for
// several texts in turn; the tables, the known ids and the noted bitmaps add up over the calls.
void CCompiler::ParseText(const std::string& text, const std::string& file, const std::string& folder) {
  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  // Null outside a dialog block, otherwise the address of pending. Only its being null or not is
  // tested.
  CDialog* dialog = nullptr;
  // The dialog being read. It is copied into the tables at its "end" line, so a block that is
  // never closed is not stored.
  CDialog pending;
  int dialogLine = 0;
  // Claims an id within its kind; string 5 and dialog 5 do not clash. On a duplicate it reports
  // both places and returns false, and the callers then store nothing, so the first definition
  // stays. It takes the current lineNumber by reference, which for a dialog is the line of its
  // "end".
  auto define = [&](const char* kind, uint32_t id) {
    auto& ids = m_defined[kind];
    auto found = ids.find(id);
    if (found != ids.end()) {
      Error(file, lineNumber, std::string("duplicate ") + kind + " id " + std::to_string(id) + " (first defined at " +
                                  found->second + ")");
      return false;
    }
    ids.emplace(id, file + ":" + std::to_string(lineNumber));
    return true;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    std::vector<CToken> t;
    std::string error;
    if (!Tokenise(line, &t, &error)) {
      Error(file, lineNumber, error);
      continue;
    }
    if (t.empty()) continue;
    // A line that starts with a quoted string gets an empty keyword, which matches no branch and
    // ends as an unknown line.
    const std::string& keyword = t[0].m_bQuoted ? std::string() : t[0].m_text;
    if (dialog) {
      if (keyword == "end" && t.size() == 1) {
        // Done at the end and not at the font and caption lines, because a style line replaces the
        // whole style. This way the bits survive whatever the order of the lines.
        if (!pending.m_strFont.empty()) pending.m_dwStyle |= kDsSetFont;
        if (!pending.m_strCaption.empty()) pending.m_dwStyle |= kWsCaption;
        if (define("dialog", pending.m_nId)) m_resources.m_dialogs[pending.m_nId] = pending;
        dialog = nullptr;
      } else if (keyword == "caption" && t.size() == 2 && t[1].m_bQuoted) {
        pending.m_strCaption = t[1].m_text;
      } else if (keyword == "font" && t.size() == 3 && t[2].m_bQuoted) {
        int64_t points;
        if (!ParseNumber(t[1], &points) || points <= 0 || points > 72) Error(file, lineNumber, "font size must be 1 to 72");
        else {
          pending.m_nPointSize = static_cast<int32_t>(points);
          pending.m_strFont = t[2].m_text;
        }
      } else if ((keyword == "style" || keyword == "exstyle") && t.size() >= 2) {
        // ParseStyle stops at a second style keyword. On a dialog line that leaves pos short of
        // the end with error still empty, which is how the message below tells the two failures
        // apart.
        size_t pos = 1;
        uint32_t set, cleared;
        if (!ParseStyle(t, &pos, &set, &cleared, &error) || pos != t.size()) {
          Error(file, lineNumber, error.empty() ? "unexpected text after the style" : error);
        } else if (keyword == "style") {
          // A dialog's style line replaces the default 0x80880000 instead of adding to it. With
          // "style WS_POPUP" the border and system menu bits are gone.
          pending.m_dwStyle = set & ~cleared;
        } else {
          pending.m_dwExStyle = set & ~cleared;
        }
      } else if (keyword == "control") {
        // control <class> <id> <x> <y> <cx> <cy> "<text>" [style …] [exstyle …]
        CControl c;
        uint32_t id;
        // The text must be quoted even when it is empty, so that a forgotten text is not mistaken
        // for a style word.
        if (t.size() < 8 || t[1].m_bQuoted || !t[7].m_bQuoted) {
          Error(file, lineNumber, "expected: control <class> <id> <x> <y> <cx> <cy> \"<text>\" [style …] [exstyle …]");
          // Only the control is dropped; the dialog stays open for its further lines.
          continue;
        }
        std::string cls = t[1].m_text;
        // Class names match in any case and are stored in lower case: CustomList becomes
        // customlist. The unsigned char parameter matters because tolower is undefined for
        // negative values.
        std::transform(cls.begin(), cls.end(), cls.begin(), [](unsigned char ch) { return std::tolower(ch); });
        bool known = std::any_of(std::begin(kClasses), std::end(kClasses), [&](const char* k) { return cls == k; });
        if (!known) {
          Error(file, lineNumber, "unknown control class \"" + t[1].m_text + "\"");
          continue;
        }
        int64_t controlId;
        // ParseId does not fit here, as a control may also have the id -1.
        if (!ParseNumber(t[2], &controlId) || controlId < -1 || controlId > 0xFFFF) {
          Error(file, lineNumber, "control id must be -1 to 65535");
          continue;
        }
        (void)id;
        if (!ParseCoordinate(t[3], &c.m_x) || !ParseCoordinate(t[4], &c.m_y) || !ParseCoordinate(t[5], &c.m_cx) ||
            !ParseCoordinate(t[6], &c.m_cy)) {
          Error(file, lineNumber, "control position and size must be numbers (dialog units)");
          continue;
        }
        c.m_strClass = cls;
        c.m_nId = static_cast<int32_t>(controlId);
        c.m_strText = t[7].m_text;
        c.m_dwStyle = kWsChild | kWsVisible;
        // Tokens 0 to 7 are the fixed part, so the optional style sections start at 8. They may
        // come in either order and more than once, each changing the result of the one before.
        size_t pos = 8;
        bool ok = true;
        while (ok && pos < t.size()) {
          std::string which = t[pos].m_bQuoted ? std::string() : t[pos].m_text;
          if (which != "style" && which != "exstyle") {
            Error(file, lineNumber, "unexpected \"" + t[pos].m_text + "\" after the control text");
            ok = false;
            break;
          }
          ++pos;
          uint32_t set, cleared;
          if (!ParseStyle(t, &pos, &set, &cleared, &error)) {
            Error(file, lineNumber, error);
            ok = false;
            break;
          }
          // Unlike a dialog's, a control's style adds to its defaults. "style WS_TABSTOP |
          // ~WS_VISIBLE" turns 0x50000000 into 0x40010000.
          if (which == "style") c.m_dwStyle = (c.m_dwStyle | set) & ~cleared;
          else c.m_dwExStyle = (c.m_dwExStyle | set) & ~cleared;
        }
        if (!ok) continue;
        // Ids 0 and -1 may repeat within a dialog, which suits labels that the code never
        // addresses. The duplicate check covers positive ids only.
        if (c.m_nId > 0) {
          bool duplicate = std::any_of(pending.m_controls.begin(), pending.m_controls.end(),
                                       [&](const CControl& other) { return other.m_nId == c.m_nId; });
          if (duplicate) {
            Error(file, lineNumber, "duplicate control id " + std::to_string(c.m_nId) + " in dialog " +
                                        std::to_string(pending.m_nId));
            continue;
          }
        }
        // A bitmap static names its picture as "#<id>"; the folder must hold that bitmap.
        if (c.m_strClass == "static" && (c.m_dwStyle & kSsTypeMask) == kSsBitmap && !c.m_strText.empty()) {
          uint32_t picture = 0;
          // ParseId accepts 0, so a picture id of 0 has to be refused separately.
          if (c.m_strText[0] != '#' || !ParseId(CToken{c.m_strText.substr(1), false}, &picture) || picture == 0) {
            Error(file, lineNumber, "a bitmap static's text must be empty or \"#<bitmap id>\"");
            continue;
          }
          // Only noted here, because the bitmap line may come later in this text or in another
          // file. File, line and dialog are kept for the message.
          m_namedBitmaps.push_back({picture, file, lineNumber, pending.m_nId});
        }
        pending.m_controls.push_back(c);
      } else {
        Error(file, lineNumber, "unknown dialog line \"" + line + "\" (expected caption, font, style, exstyle, control or end)");
      }
      // Every line of a block ends here, so "string" or "bitmap" inside a dialog is an error and
      // not a definition.
      continue;
    }
    if (keyword == "string") {
      uint32_t id;
      if (t.size() != 3 || !ParseId(t[1], &id) || !t[2].m_bQuoted) {
        Error(file, lineNumber, "expected: string <id 0..65535> \"<text>\"");
        continue;
      }
      // The id is claimed before the text is stored, otherwise a duplicate would overwrite the
      // first string.
      if (define("string", id)) m_resources.m_strings[id] = t[2].m_text;
    } else if (keyword == "bitmap" || keyword == "icon") {
      // bitmap|icon <id> <file.png>; an icon keeps the PNG's transparency as its mask.
      uint32_t id;
      if (t.size() != 3 || !ParseId(t[1], &id)) {
        Error(file, lineNumber, "expected: " + keyword + " <id 0..65535> <file.png>");
        continue;
      }
      std::string name = t[2].m_text;
      // Refuses ".." anywhere in the name, thus also in a name like "a..b.png", and any path that
      // starts with a slash.
      if (name.find("..") != std::string::npos || (!name.empty() && name[0] == '/')) {
        Error(file, lineNumber, keyword + " file must lie inside the resource folder");
        continue;
      }
      std::ifstream png(std::filesystem::path(folder) / name, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
      // Reading through the buffer iterators leaves the stream state alone, so !png means that the
      // file could not be opened. An empty file passes this test and is refused next as not being
      // a PNG.
      if (!png && bytes.empty()) {
        Error(file, lineNumber, "cannot read " + keyword + " file \"" + name + "\"");
        continue;
      }
      if (!IsPng(bytes)) {
        Error(file, lineNumber, "\"" + name + "\" is not a PNG file");
        continue;
      }
      // bytes is moved only after the id is accepted. Bitmaps and icons are counted as separate
      // kinds, so they may share an id.
      if (define(keyword.c_str(), id))
        (keyword == "icon" ? m_resources.m_icons : m_resources.m_bitmaps)[id] = std::move(bytes);
    } else if (keyword == "dialog") {
      // dialog <id> <x> <y> <cx> <cy>
      pending = CDialog();
      pending.m_dwStyle = kDefaultDialogStyle;
      if (t.size() != 6 || !ParseId(t[1], &pending.m_nId) || !ParseCoordinate(t[2], &pending.m_x) ||
          !ParseCoordinate(t[3], &pending.m_y) || !ParseCoordinate(t[4], &pending.m_cx) ||
          !ParseCoordinate(t[5], &pending.m_cy)) {
        Error(file, lineNumber, "expected: dialog <id 0..65535> <x> <y> <cx> <cy>");
        // Still read the block, so its lines do not give errors of their own.
      }
      // Set even after a faulty header, so that the lines up to "end" are read as part of the
      // block.
      dialog = &pending;
      dialogLine = lineNumber;
    } else {
      Error(file, lineNumber, "unknown line \"" + line + "\" (expected string, bitmap, icon or dialog)");
    }
  }
  // The text ran out inside a block. The error names the line that opened the dialog, as the last
  // line of the text would not help to find it.
  if (dialog) {
    lineNumber = dialogLine;
    Error(file, dialogLine, "dialog " + std::to_string(pending.m_nId) + " has no end");
  }
}

// Returns true even when the sources have errors; false means only that the folder could not be
// listed. Subfolders are not searched.
bool CCompiler::ParseFolder(const std::string& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".qrc") files.push_back(entry.path());
  if (ec) {
    m_errors.push_back(folder + ": error: cannot read the folder (" + ec.message() + ")");
    return false;
  }
  // The order of a directory listing is unspecified. Sorting keeps the messages, and which of two
  // duplicates counts as the first, the same on every run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ParseText(text, path.string(), folder);
  }
  // Has to follow the loop, since a dialog may name a bitmap that a later file defines.
  CheckNamedBitmaps();
  return true;
}

void CCompiler::CheckNamedBitmaps() {
  for (const CNamedBitmap& named : m_namedBitmaps)
    if (!m_resources.m_bitmaps.count(named.m_nBitmap))
      Error(named.m_strFile, named.m_nLine,
            "dialog " + std::to_string(named.m_nDialog) + " names bitmap " + std::to_string(named.m_nBitmap) +
                ", which no resource of the folder holds");
  // Emptied so that a second call does not report the same names again.
  m_namedBitmaps.clear();
}

// The payload holds strings, dialogs, bitmaps and icons in this order, each table led by its
// count. The reader has to take the fields in the same order, so a change here needs a matching
// one there and a new kVersion. The maps iterate by ascending id, so equal resources give equal
// bytes whatever the order of the source lines.
std::vector<uint8_t> CCompiler::WriteBundle() const {
  host::bundle::CWriter p;
  p.U32(static_cast<uint32_t>(m_resources.m_strings.size()));
  for (const auto& [id, text] : m_resources.m_strings) {
    p.U32(id);
    p.Text(text);
  }
  p.U32(static_cast<uint32_t>(m_resources.m_dialogs.size()));
  for (const auto& [id, d] : m_resources.m_dialogs) {
    p.U32(id);
    p.U32(d.m_dwStyle);
    p.U32(d.m_dwExStyle);
    p.I32(d.m_x);
    p.I32(d.m_y);
    p.I32(d.m_cx);
    p.I32(d.m_cy);
    p.I32(d.m_nPointSize);
    p.Text(d.m_strFont);
    p.Text(d.m_strCaption);
    p.U32(static_cast<uint32_t>(d.m_controls.size()));
    for (const CControl& c : d.m_controls) {
      p.Text(c.m_strClass);
      p.Text(c.m_strText);
      p.I32(c.m_nId);
      p.U32(c.m_dwStyle);
      p.U32(c.m_dwExStyle);
      p.I32(c.m_x);
      p.I32(c.m_y);
      p.I32(c.m_cx);
      p.I32(c.m_cy);
    }
  }
  p.U32(static_cast<uint32_t>(m_resources.m_bitmaps.size()));
  for (const auto* table : {&m_resources.m_bitmaps, &m_resources.m_icons}) {
    // The bitmap count is written before the loop. The icon count has to stand between the two
    // tables, so it is written on reaching the second one.
    if (table == &m_resources.m_icons) p.U32(static_cast<uint32_t>(table->size()));
    for (const auto& [id, png] : *table) {
      p.U32(id);
      p.U32(static_cast<uint32_t>(png.size()));
      p.Bytes(png.data(), png.size());
    }
  }
  const std::vector<uint8_t>& payload = p.Get();
  // The header goes in front of the finished payload, because it holds the payload's size and
  // checksum.
  host::bundle::CWriter all;
  all.Bytes(host::bundle::kMagic, 4);
  all.U32(host::bundle::kVersion);
  all.U32(static_cast<uint32_t>(payload.size()));
  // The call with Z_NULL gives zlib's starting value. The checksum covers the payload only, not
  // the magic, version and size before it.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, payload.data(), static_cast<uInt>(payload.size()));
  all.U32(static_cast<uint32_t>(crc));
  all.Bytes(payload.data(), payload.size());
  return all.Get();
}

// The written source holds a global object whose constructor registers the array during static
// initialisation, so the program needs no call of its own.
std::string WriteEmbeddingSource(const std::vector<uint8_t>& bundle) {
  std::ostringstream out;
  out << "// Generated by the resource compiler: the program's built-in resources.\n"
         "#include <cstddef>\n\n"
         "#include \"host/resources/ResourceModule.h\"\n\n"
         "namespace {\n\n"
         "alignas(4) const unsigned char kBundle[] = {";
  for (size_t i = 0; i < bundle.size(); ++i) {
    if (i % 20 == 0) out << "\n   ";
    // Without the cast the stream would print the byte as a character and not as a number.
    out << ' ' << static_cast<unsigned>(bundle[i]) << ',';
  }
  out << "\n};\n\n"
         "struct CRegistrar {\n"
         "  CRegistrar() { host::RegisterBuiltInResources(kBundle, sizeof(kBundle)); }\n"
         "} g_registrar;\n\n"
         "}  // namespace\n";
  return out.str();
}

}  // namespace rc

// The text form of store keys: attributes written, read back tolerantly, applied to the store,
// and the nested XML elements of a list of keys.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/KeyText.h"

namespace {

using store::CAppSettings;
using store::CKeyID;
using store::LATEST_REVISION;

constexpr double kNone = 1e308;

TEST(WordsKeyText, TextOfEachType) {
  CAppSettings s;
  CKeyID<double> w;
  w.Initialise(s, "T.W", store::MakeKeyAttributes(0.5, kNone, kNone, 0.1, 0.9));
  EXPECT_EQ(" minwarning='0.1' maxwarning='0.9' defaultnum='0.5' type='double' value='0.5'",
            store::FormatKeyText(w, LATEST_REVISION));

  // A text record has defaultnum 0, which is written like any other number.
  CKeyID<std::string> t;
  t.Initialise(s, "T.T", store::MakeTextKeyAttributes("abc"));
  t.SetValue("xyz", nullptr);
  EXPECT_EQ(" defaultnum='0' defaultstr='abc' type='string' value='xyz'", store::FormatKeyText(t, LATEST_REVISION));

  CKeyID<C3DCoord> c;
  c.Initialise(s, "T.C", store::MakeTextKeyAttributes("1,2,3"));
  const LONG before = s.GetRevision();
  c.SetValue(C3DCoord{1.5, kNone, -3}, nullptr);
  EXPECT_EQ(" defaultnum='0' defaultstr='1,2,3' type='coord' value='1.5,1e+308,-3'",
            store::FormatKeyText(c, LATEST_REVISION));
  EXPECT_EQ(" defaultnum='0' defaultstr='1,2,3' type='coord' value='1,2,3'", store::FormatKeyText(c, before));
}

TEST(WordsKeyText, AttributeReader) {
  struct Case {
    const char* text;
    const char* name;
    bool ok;
    const char* value;
  };
  const Case cases[] = {
      {" a='1' b='2'", "b", true, "2"},
      {" a = \"x y\"  b='2'", "a", true, "x y"},
      {" a='1'", "b", true, ""},  // absent: true with an empty value
      {"", "b", true, ""},
      {" a=1 b='2'", "b", false, ""},  // unquoted value
      {" a='1", "a", false, ""},       // no closing quote
      {" a='1' bb", "bb", false, ""},  // the text ends inside a name
      {" b='2' a=1", "b", true, "2"},  // found before the fault
      {" a=\"it's\"", "a", true, "it's"},
      {" ='x' b='2'", "b", true, "2"},  // an empty name is just another attribute
      {" a\t='1'", "a", false, ""},     // only the space counts as a blank
      {"a='1'b='2'", "b", true, "2"},   // no blank needed between attributes
  };
  for (const auto& c : cases) {
    std::string value = "stale";
    EXPECT_EQ(c.ok, store::FindAttribute(c.text, c.name, &value)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
  store::CKeyAttributes a;
  ASSERT_TRUE(store::ReadKeyAttributes(" nullable='yes' min='-1.5' defaultstr='q'", &a));
  EXPECT_TRUE(a.nullable);
  EXPECT_EQ(-1.5, a.min);
  EXPECT_EQ(kNone, a.max);
  EXPECT_EQ(kNone, a.defaultnum);
  EXPECT_EQ("q", a.defaultstr);
  EXPECT_FALSE(store::ReadKeyAttributes(" min=3", &a));
}

TEST(WordsKeyText, StoredDefaultsOfTextAndDoubleKeysFollowTheCurrentDefault) {
  CAppSettings s;
  CKeyID<std::string> t;
  t.Initialise(s, "T.S", store::MakeTextKeyAttributes("new"));
  ASSERT_TRUE(store::SetKeyFromText(s, "T.S", " defaultstr='old' type='string' value='old'", nullptr));
  EXPECT_EQ("new", t.GetValue());
  CKeyID<double> d;
  d.Initialise(s, "T.D", store::MakeKeyAttributes(2.5, 0, 10, kNone, kNone));
  ASSERT_TRUE(store::SetKeyFromText(s, "T.D", " defaultnum='1' type='double' value='1'", nullptr));
  EXPECT_EQ(2.5, d.GetValue());
  ASSERT_TRUE(store::SetKeyFromText(s, "T.D", " defaultnum='1' type='double' value='11'", nullptr));
  EXPECT_EQ(2.5, d.GetValue());  // outside the key's own limits: its default

  const LONG r = s.GetRevision();
  EXPECT_TRUE(store::SetKeyFromText(s, "T.Unknown", " type='float' value='9'", nullptr));
  EXPECT_EQ(r, s.GetRevision());
  CKeyID<int> unknown;
  EXPECT_FALSE(unknown.Find(s, "T.Unknown"));
}

std::string WriteXml(CAppSettings& s, std::vector<std::string> names, int level) {
  std::vector<store::CKeyIDBase> keys;
  for (const auto& n : names) {
    CKeyID<int> k;
    k.Initialise(s, n, store::MakeKeyAttributes(1, kNone, kNone, kNone, kNone));
    keys.push_back(k);
  }
  FILE* f = std::tmpfile();
  store::WriteKeysAsXml(f, LATEST_REVISION, &keys, level);
  std::rewind(f);
  std::string out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

TEST(WordsKeyXml, NestedElementsIndentedByLevel) {
  CAppSettings s;
  const std::string leaf = " defaultnum='1' type='int' value='1'/>\n";
  EXPECT_EQ(std::string(8, ' ') + "<Display>\n" + std::string(12, ' ') + "<A>\n" + std::string(16, ' ') + "<x " + leaf +
                std::string(16, ' ') + "<y " + leaf + std::string(12, ' ') + "</A>\n" + std::string(12, ' ') + "<B " +
                leaf + std::string(8, ' ') + "</Display>\n",
            WriteXml(s, {"Display.B", "Display.A.y", "Display.A.x"}, 3));

  // A key named like another key's container.
  EXPECT_EQ("<Q>\n    <B " + leaf + "    <B>\n        <C " + leaf + "    </B>\n</Q>\n",
            WriteXml(s, {"Q.B.C", "Q.B"}, 1));

  // Deeper than ten levels: every deeper line at 40 blanks.
  const std::string deep = WriteXml(s, {"a.b.c.d.e.f.g.h.i.j.k.l"}, 1);
  EXPECT_NE(std::string::npos, deep.find(std::string(36, ' ') + "<j>\n"));
  EXPECT_NE(std::string::npos, deep.find("\n" + std::string(40, ' ') + "<k>\n"));
  EXPECT_NE(std::string::npos, deep.find("\n" + std::string(40, ' ') + "<l " + leaf));
  EXPECT_NE(std::string::npos, deep.find("\n" + std::string(40, ' ') + "</k>\n"));
}

}  // namespace

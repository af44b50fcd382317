#include "settings/KeyText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "settings/testing/SettingsTestSupport.h"

using namespace store;

TEST(KeyText, FormsOfEachType) {
  CAppSettings store;
  CKeyID<int> i;
  i.Initialise(store, "Machine.I", MakeIntegerKeyAttributes(5, 0, 10));
  i.SetValue(7, nullptr);
  EXPECT_EQ(FormatKeyText(i, LATEST_REVISION), " min='0' max='10' defaultnum='5' type='int' value='7'");

  CKeyID<double> d;
  d.Initialise(store, "Machine.D", MakeKeyAttributes(kNoValue, kNoValue, kNoValue, kNoValue, kNoValue));
  EXPECT_EQ(FormatKeyText(d, LATEST_REVISION), " nullable='true' type='double'");

  CKeyID<C3DCoord> c;
  c.Initialise(store, "Machine.C", MakeTextKeyAttributes("1,2,3"));
  EXPECT_EQ(FormatKeyText(c, LATEST_REVISION), " defaultnum='0' defaultstr='1,2,3' type='coord' value='1,2,3'");

  // Texts with quotes and XML characters are escaped and read back whole.
  CKeyID<std::string> s;
  s.Initialise(store, "Machine.S", MakeTextKeyAttributes("plain"));
  s.SetValue("it's <a> & \"b\"", nullptr);
  const std::string text = FormatKeyText(s, LATEST_REVISION);
  EXPECT_EQ(text, " defaultnum='0' defaultstr='plain' type='string' value='it&apos;s &lt;a&gt; &amp; &quot;b&quot;'");
  CAppSettings other;
  ASSERT_TRUE(SetKeyFromText(other, "Machine.S", text, nullptr));
  CKeyID<std::string> back;
  ASSERT_TRUE(back.Find(other, "Machine.S"));
  EXPECT_EQ(back.GetValue(), "it's <a> & \"b\"");
}

TEST(KeyText, AttributeReader) {
  std::string value;
  EXPECT_TRUE(FindAttribute(" a='1' b=\"2\"", "b", &value));
  EXPECT_EQ(value, "2");
  EXPECT_TRUE(FindAttribute(" a='1'", "b", &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(FindAttribute(" a=1 b='2'", "b", &value));
  EXPECT_FALSE(FindAttribute(" a='1", "b", &value));

  CKeyAttributes a;
  ASSERT_TRUE(ReadKeyAttributes(" nullable='false' min='1'", &a));
  EXPECT_FALSE(a.nullable);
  EXPECT_EQ(a.min, 1);
  EXPECT_EQ(a.max, kNoValue);
  ASSERT_TRUE(ReadKeyAttributes(" nullable='yes'", &a));
  EXPECT_TRUE(a.nullable);

  // Round trip of a full record.
  CKeyAttributes full = MakeKeyAttributes(kNoValue, -1.5, 2.25, -1, 2);
  full.defaultstr = "x";
  std::string text;
  FormatKeyAttributes(full, &text);
  ASSERT_TRUE(ReadKeyAttributes(text, &a));
  EXPECT_EQ(a, full);
}

TEST(KeyText, StoredDefaultsFollowTheCurrentDefault) {
  CAppSettings store;
  CKeyID<int> key;
  key.Initialise(store, "Machine.K", MakeIntegerKeyAttributes(6, 0, 10));
  EXPECT_TRUE(SetKeyFromText(store, "Machine.K", " type='int' value='5' defaultnum='5'", nullptr));
  EXPECT_EQ(key.GetValue(), 6);
  EXPECT_TRUE(SetKeyFromText(store, "Machine.K", " type='int' value='7' defaultnum='5'", nullptr));
  EXPECT_EQ(key.GetValue(), 7);
  EXPECT_TRUE(SetKeyFromText(store, "Machine.New", " type='int' value='5' defaultnum='5'", nullptr));
  CKeyID<int> created;
  ASSERT_TRUE(created.Find(store, "Machine.New"));
  EXPECT_EQ(created.GetValue(), 5);
  EXPECT_EQ(created.GetDefault(), 5);

  EXPECT_TRUE(SetKeyFromText(store, "Machine.Old", " __type__='int' __value__='3'", nullptr));
  ASSERT_TRUE(created.Find(store, "Machine.Old"));
  EXPECT_EQ(created.GetValue(), 3);
  EXPECT_TRUE(SetKeyFromText(store, "Machine.Empty", " type='int' value=''", nullptr));
  ASSERT_TRUE(created.Find(store, "Machine.Empty"));
  EXPECT_EQ(created.GetValue(), 0);
  const LONG r = store.GetRevision();
  EXPECT_FALSE(SetKeyFromText(store, "Machine.K", " type=int value='1'", nullptr));
  EXPECT_FALSE(SetKeyFromText(store, "Machine.K", " value='1'", nullptr));
  EXPECT_EQ(store.GetRevision(), r);
}

TEST(KeyText, ATextOfAnotherTypeLeavesTheKeyAsItWas) {
  // A stored text whose type is not the type of the key of that name (a value written by a
  // release where the key had another type, or a damaged one) is refused: the key keeps its
  // type and value, and the commit that follows reads it as its own type.
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"Machine.I", " type='coord' value='1,2,3'"},
      {"Machine.I", " type='double' value='2.5'"},
      {"Machine.D", " type='string' value='x'"},
      {"Machine.S", " type='int' value='1'"},
      {"Machine.C", " type='double' value='1'"},
  };
  for (bool inChangeSet : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + c.text);
      CAppSettings store;
      CKeyID<int> i;
      i.Initialise(store, "Machine.I", MakeIntegerKeyAttributes(5, 0, 10));
      i.SetValue(7, nullptr);
      CKeyID<double> d;
      d.Initialise(store, "Machine.D", MakeKeyAttributes(1.5, -2, 2, -1, 1));
      CKeyID<std::string> s;
      s.Initialise(store, "Machine.S", MakeTextKeyAttributes("plain"));
      CKeyID<C3DCoord> coord;
      coord.Initialise(store, "Machine.C", MakeTextKeyAttributes("1,2,3"));
      const std::string before = FormatKeyText(CKeyIDBase(store.FindEntry(c.name, 0), &store), LATEST_REVISION);
      CChangeSet changes;
      EXPECT_FALSE(SetKeyFromText(store, c.name, c.text, inChangeSet ? &changes : nullptr));
      changes.Commit();
      EXPECT_EQ(store.GetEntryCount(), 4);
      EXPECT_EQ(FormatKeyText(CKeyIDBase(store.FindEntry(c.name, 0), &store), LATEST_REVISION), before);
    }
  }
}

TEST(KeyText, NestedXmlElements) {
  CAppSettings store;
  CKeyID<int> k;
  for (const char* name : {"Display.B", "Display.A.y", "Display.A.x"}) k.Initialise(store, name, MakeIntegerKeyAttributes(1, 0, 9));
  std::vector<CKeyIDBase> keys = store.FindKeys("*");
  const std::string leaf = " min='0' max='9' defaultnum='1' type='int' value='1'";
  EXPECT_EQ(FormatKeysAsXml(LATEST_REVISION, &keys, 3),
            "        <Display>\n"
            "            <A>\n"
            "                <x " + leaf + "/>\n"
            "                <y " + leaf + "/>\n"
            "            </A>\n"
            "            <B " + leaf + "/>\n"
            "        </Display>\n");

  // A key named like another key's container, deep nesting and escaped texts stay well-formed.
  CKeyID<std::string> s;
  s.Initialise(store, "A.B", MakeTextKeyAttributes("<&'\">"));
  s.Initialise(store, "A.B.C", MakeTextKeyAttributes(""));
  s.Initialise(store, "L1.L2.L3.L4.L5.L6.L7.L8.L9.L10.L11.L12", MakeTextKeyAttributes("deep"));
  keys = store.FindKeys("*");
  const std::string xml = FormatKeysAsXml(LATEST_REVISION, &keys, 3);
  EXPECT_NE(xml.find("\n" + std::string(40, ' ') + "<L12 "), std::string::npos);

  CTemporaryHive folder;
  const std::string path = folder.Folder() + "/keys.xml";
  {
    std::ofstream file(path);
    file << "<Settings>\n<Keys>\n" << xml << "</Keys>\n</Settings>\n";
  }
  const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
  if (std::system("which xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(command.c_str()), 0) << xml;
  }
}

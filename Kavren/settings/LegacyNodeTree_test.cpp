/*
 * Parses short XML strings with tinyxml2 and checks what ReadLegacyNode and ReadLegacyTree make of
 * them. ReadOne serves the single elements: which type and value texts are accepted, and how the
 * value prints again. The LegacyTreeTest fixture reads whole trees into m_tree, which its tests
 * then search with FindLegacyNode by dotted path. Nodes made directly with CreateNode show when a
 * value is shared and when it is copied.
 */
#include "Kavren/settings/LegacyNodeTree.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

namespace kavren {
namespace {

// The document is local, so callers use the node after its XML is gone. EXPECT_EQ does not stop on
// a parse error and the root is dereferenced next, so pass well-formed text with a root element.
std::unique_ptr<CNodeBase> ReadOne(const char* xml) {
  tinyxml2::XMLDocument document;
  EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml));
  return ReadLegacyNode(*document.RootElement());
}

TEST(LegacyNodeTest, ElementsReadAsNodesOrFail) {
  // Numbers are read up to the first character that does not fit: ' 5' and '5x' both give type 5,
  // '-12abc' gives -12. As a UInt32, '-1' wraps to 4294967295, whereas the narrower types are
  // range-checked: 255 and 65535 are read, 256 and 65536 give no node.
  const struct {
    const char* xml;
    bool read;
    int type;
    const char16_t* text;  // ToString of what was read
  } kCases[] = {
      {"<_ type='0' name='a' value=''/>", false, 0, u""},
      {"<_ type='10' name='a' value=''/>", false, 0, u""},
      {"<_ type='17' name='a' value=''/>", false, 0, u""},
      {"<_ type='18' name='a' value=''/>", false, 0, u""},
      {"<_ type='' name='a' value=''/>", false, 0, u""},
      {"<_ type=' 5' name='a' value='7'/>", true, eNodeUInt32, u"7"},
      {"<_ type='5x' name='a' value='7'/>", true, eNodeUInt32, u"7"},
      {"<_ type='1' name='g' value='none'/>", true, eNodeGroup, u"none"},
      {"<_ type='1' name='g' value='x'/>", false, 0, u""},
      {"<_ type='2' name='f' value='T'/>", true, eNodeFlag, u"T"},
      {"<_ type='2' name='f' value='True'/>", true, eNodeFlag, u"F"},
      {"<_ type='3' name='b' value='255'/>", true, eNodeByte, u"255"},
      {"<_ type='3' name='b' value='256'/>", false, 0, u""},
      {"<_ type='3' name='b' value='-1'/>", false, 0, u""},
      {"<_ type='3' name='b' value='x'/>", false, 0, u""},
      {"<_ type='4' name='i' value='-12abc'/>", true, eNodeInt32, u"-12"},
      {"<_ type='5' name='u' value='-1'/>", true, eNodeUInt32, u"4294967295"},
      {"<_ type='6' name='s' value='65536'/>", false, 0, u""},
      {"<_ type='6' name='s' value='65535'/>", true, eNodeUInt16, u"65535"},
      {"<_ type='7' name='d' value='2.5m'/>", true, eNodeDouble, u"2.5"},
      {"<_ type='7' name='d' value='metres'/>", false, 0, u""},
      {"<_ type='7' name='d' value='0'/>", true, eNodeDouble, u""},  // a read node's null value is 0
      {"<_ type='8' name='t' value='Süd &amp; Nord'/>", true, eNodeText, u"S\u00fcd & Nord"},
      {"<_ type='9' name='c' value='{1,2.5,-3}'/>", true, eNodeCoord, u"{1,2.5,-3}"},
      {"<_ type='9' name='c' value='(1;2;3)'/>", true, eNodeCoord, u"{1,2,3}"},
      {"<_ type='9' name='c' value='{1,2'/>", false, 0, u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.xml);
    std::unique_ptr<CNodeBase> node = ReadOne(c.xml);
    // Fatal, so the first row with the wrong outcome ends the test and the rows after it do not
    // run.
    ASSERT_EQ(c.read, node != nullptr);
    // A null node was expected here, so the row's type and text are not compared.
    if (!node) continue;
    EXPECT_EQ(c.type, node->GetType());
    EXPECT_EQ(std::u16string(c.text), node->ToString());
  }
}

TEST(LegacyNodeTest, AnEmptyDoubleIsNoValueAndTheDynamicFlagNeedsNoValue) {
  // An empty value still gives a node, whereas the text 'metres' in the table above gives none.
  std::unique_ptr<CNodeBase> node = ReadOne("<_ type='7' name='d' value='' dynamic=''/>");
  ASSERT_TRUE(node);
  EXPECT_EQ(kNoValue, static_cast<const CNodeWithMinMaxNullDefault&>(*node).GetValue());
  EXPECT_TRUE(node->IsDynamic());
  // With the attribute left out the flag is off, so its presence decides and not its text.
  EXPECT_FALSE(ReadOne("<_ type='7' name='d' value='1'/>")->IsDynamic());
}

// A read double prints empty only when it equals its null value, 0; no value (1e308) prints as
// the number.
TEST(LegacyNodeTest, ADoublePrintsEmptyAtItsNullValue) {
  EXPECT_EQ(u"", ReadOne("<_ type='7' name='d' value='0'/>")->ToString());
  EXPECT_EQ(u"1e+308", ReadOne("<_ type='7' name='d' value=''/>")->ToString());
  // -0.125 is -1/8, exact in binary, so no rounding can show in the printed digits.
  EXPECT_EQ(u"-0.125", ReadOne("<_ type='7' name='d' value='-0.125'/>")->ToString());
}

TEST(LegacyNodeTest, ClonesShareTheValue) {
  std::unique_ptr<CNodeBase> node = CreateNode(eNodeByte, u"b");
  std::unique_ptr<CNodeBase> clone = node->Clone();
  auto& byte = static_cast<CByteNode&>(*node);
  // Written after the clone was made: the clone can return 42 below only if both read the same
  // storage.
  EXPECT_TRUE(byte.SetValue(42, true));
  EXPECT_EQ(42, static_cast<const CByteNode&>(*clone).GetValue());
  EXPECT_TRUE(clone->HasLimits());
  std::unique_ptr<CNodeBase> other = CreateNode(eNodeByte, u"other");
  EXPECT_TRUE(other->CopyFrom(*clone));
  EXPECT_EQ(u"42", other->ToString());
  // Byte and Int32 differ in type, so the copy is refused although both hold whole numbers.
  EXPECT_FALSE(other->CopyFrom(*CreateNode(eNodeInt32, u"i")));
  EXPECT_EQ(nullptr, CreateNode(10, u"x"));
}

class LegacyTreeTest : public ::testing::Test {
 protected:
  // False does not mean an empty tree: m_tree keeps the nodes read before the failure.
  bool Read(const char* xml) {
    EXPECT_EQ(tinyxml2::XML_SUCCESS, m_document.Parse(xml));
    return ReadLegacyTree(*m_document.RootElement(), &m_tree);
  }
  // Declared before m_tree and so destroyed after it.
  tinyxml2::XMLDocument m_document;
  CSettingsTree m_tree;
};

TEST_F(LegacyTreeTest, SiblingsOfOneNameKeepTheFirstAndCommentsAreSkipped) {
  ASSERT_TRUE(
      Read("<_ type='1' name='Root' value='none'><!-- c --><_ type='4' name='a' value='1'/>"
           "<_ type='4' name='a' value='2'/><_ type='8' name='b' value='x'/></_>"));
  // The element has four children in the XML; the comment and the second 'a' do not reach the
  // tree.
  ASSERT_EQ(2u, m_tree.GetChildren().size());
  EXPECT_EQ(u"1", FindLegacyNode(m_tree, "a")->GetNode().ToString());
  // The parent is m_tree itself: the root element is read into the tree, so paths start below
  // "Root".
  EXPECT_EQ(&m_tree, FindLegacyNode(m_tree, "b")->GetParent());
  const CSettingsTree copy(m_tree);
  EXPECT_EQ(u"x", FindLegacyNode(copy, "b")->GetNode().ToString());
}

TEST_F(LegacyTreeTest, AFailingChildStopsTheReading) {
  EXPECT_FALSE(
      Read("<_ type='1' name='Root' value='none'><_ type='4' name='a' value='1'/>"
           "<_ type='3' name='b' value='300'/><_ type='4' name='c' value='1'/></_>"));
  // 'a' was read before 'b' failed (300 does not fit a byte) and stays; 'c' was not reached.
  EXPECT_NE(nullptr, FindLegacyNode(m_tree, "a"));
  EXPECT_EQ(nullptr, FindLegacyNode(m_tree, "c"));
}

TEST_F(LegacyTreeTest, FindEntersAGroupOnlyWhenThePathGoesOnWithADot) {
  ASSERT_TRUE(
      Read("<_ type='1' name='Root' value='none'>"
           "<_ type='1' name='Com' value='none'><_ type='4' name='x' value='1'/></_>"
           "<_ type='1' name='Common' value='none'><_ type='4' name='Units' value='3'/></_>"
           "<_ type='1' name='Paver' value='none'><_ type='1' name='ZWJ' value='none'>"
           "<_ type='3' name='TargetIdLeft' value='9'/></_></_></_>"));
  // "Com" sorts before "Common" and is a text prefix of it: it must not hide it.
  const CSettingsTree* common = FindLegacyNode(m_tree, "Common");
  ASSERT_NE(nullptr, common);
  EXPECT_EQ(u"Common", common->GetNode().GetName());
  EXPECT_EQ(u"3", FindLegacyNode(m_tree, "Common.Units")->GetNode().ToString());
  EXPECT_EQ(u"1", FindLegacyNode(m_tree, "Com.x")->GetNode().ToString());
  EXPECT_EQ(u"9", FindLegacyNode(m_tree, "Paver.ZWJ.TargetIdLeft")->GetNode().ToString());
  EXPECT_EQ(nullptr, FindLegacyNode(m_tree, "Paver.ZWJ.TargetIdRight"));
  // A text prefix of "Common" that is no whole name finds nothing.
  EXPECT_EQ(nullptr, FindLegacyNode(m_tree, "Comm"));
}

}  // namespace
}  // namespace kavren

/*
 * Runs the scan over small texts and compares the position it reports.
 */
#include "Kavren/settings/XmlFaultPosition.h"

#include <gtest/gtest.h>

namespace kavren {
namespace {

TEST(XmlFaultPosition, TheFirstFaultsLineAndColumn) {
  // In the row on counting characters, each two-byte letter counts once: the start tag takes
  // columns 1 to 9 and the letter column 10, so the wrong end tag is at 11.
  const struct {
    const char* what;
    const char* text;
    int line, column;  // 0: no fault found
  } cases[] = {
      {"well-formed", "<a x='1'>\n  <b/><!-- c --><?p q?><![CDATA[<]]>\n</a>", 0, 0},
      {"an element left open", "<a>\n  <b>\n</a>", 3, 1},
      {"the innermost open element", "<a><b>", 1, 4},
      {"an unquoted value", "<a>\n\t<b x=1/></a>", 2, 7},
      {"an attribute without a value", "<a x/>", 1, 5},
      {"a tag that never ends", "<a>\n<b x='1'", 2, 1},
      {"a comment that never ends", "<a><!-- x", 1, 4},
      {"a tag without a name", "<a>< b/></a>", 1, 5},
      {"columns count characters", "<a x='\xC3\xA9'>\xC3\xA9</b>", 1, 11},
      {"no element at all", "<!-- x -->", 1, 11},
  };
  for (const auto& c : cases) {
    // Stay 0 when no fault is found, as the first row expects.
    int line = 0, column = 0;
    EXPECT_EQ(FindXmlFaultPosition(c.text, &line, &column), c.line != 0) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_EQ(column, c.column) << c.what;
  }
}

}  // namespace
}  // namespace kavren

/*
 * Takes entries and sub-keys out of a small key tree and checks what old pointers, identifiers and
 * look-ups give afterwards. The fixture builds Machine\Controls with an entry in both keys and
 * creates their values in a temporary hive. A clear that is handed a CRetiredRegObjects list moves
 * the removed objects there, so the list must outlive every use of the old pointers. Entries have
 * to be declared again before their identifiers find anything. The last test binds one unnamed key
 * to two modules in turn.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "settings/RegKey.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

// These identifiers outlive the fixtures, and AddEntry writes the entry's index into them, so a
// test must not rely on an index left by an earlier one.
CRegEntryID g_level("Level");
CRegEntryID g_name("Name");
CRegEntryID g_gain("Gain");

class ClearingKeys : public ::testing::Test {
 protected:
  ClearingKeys() {
    m_pSection = m_root.AddSubKey("Machine");
    m_pChild = m_pSection->AddSubKey("Controls");
    m_pSection->AddEntry<BYTE>(g_level, 3, 0, 9, 0, 9);
    m_pChild->AddEntry<std::string>(g_name, std::string("first"));
    m_root.CreateAndValidate(false);
  }

  // Declared before m_root, so the hive is in place before the tree is built and goes away after
  // it.
  CTemporaryHive m_hive;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CKelvorRegKey* m_pSection;
  CKelvorRegKey* m_pChild;
};

TEST_F(ClearingKeys, RetiredEntriesAndKeysStayUsableAndIdsBindToTheNewOnes) {
  CRetiredRegObjects retired;
  CRegEntry<BYTE>* oldLevel = m_pSection->GetByteEntry(g_level);
  CKelvorRegKey* oldChild = m_pChild;
  // 5 differs from the default 3, so reading 5 after the clear shows that the old entry kept its
  // own value.
  m_pSection->SetByte(g_level, 5, eLogNever);

  m_pSection->ClearKey(&retired);
  EXPECT_TRUE(m_pSection->GetChildren().empty());
  EXPECT_EQ(m_pSection->FindEntry(g_level), nullptr);
  EXPECT_EQ(retired.GetEntryCount(), 2u);
  EXPECT_EQ(retired.GetKeyCount(), 1u);

  // A thread that fetched them before the clear goes on working (AddressSanitizer would report
  // a freed object here).
  EXPECT_EQ(oldLevel->GetValue(), 5);
  oldLevel->SetValue(6, eLogNever);
  EXPECT_EQ(oldChild->GetString(g_name), "first");
  oldChild->SetString(g_name, "still there", eLogNever);

  // Declaring again binds the identifiers to the new entries, which read what was stored.
  m_pSection->AddEntry<BYTE>(g_gain, 1);
  m_pSection->AddEntry<BYTE>(g_level, 3, 0, 9, 0, 9);
  CKelvorRegKey* newChild = m_pSection->AddSubKey("Controls");
  newChild->AddEntry<std::string>(g_name, std::string("first"));
  // Gain was declared first this time and took index 0, so Level moved from 0 to 1. It then reads
  // 6, written through the retired entry, and not the default 3.
  EXPECT_EQ(g_level.m_wIndex, 1);
  EXPECT_NE(m_pSection->GetByteEntry(g_level), oldLevel);
  EXPECT_EQ(m_pSection->GetByte(g_level), 6);
  EXPECT_EQ(newChild->GetString(g_name), "still there");
}

TEST_F(ClearingKeys, ClearEntriesKeepsTheChildrenAndWithoutAListDeletes) {
  m_pSection->ClearEntries();
  EXPECT_EQ(m_pSection->FindEntry(g_level), nullptr);
  ASSERT_EQ(m_pSection->GetChildren().size(), 1u);
  EXPECT_NE(m_pChild->FindEntry(g_name), nullptr);

  m_pSection->ClearKey();
  EXPECT_TRUE(m_pSection->GetChildren().empty());
}

TEST_F(ClearingKeys, RemoveSubKeyTakesOnlyThatChild) {
  CRetiredRegObjects retired;
  CKelvorRegKey* other = m_pSection->AddSubKey("Radio");
  EXPECT_TRUE(m_pSection->RemoveSubKey(m_pChild, &retired));
  EXPECT_FALSE(m_pSection->RemoveSubKey(m_pChild, &retired));
  ASSERT_EQ(m_pSection->GetChildren().size(), 1u);
  EXPECT_EQ(m_pSection->GetChildren()[0], other);
  EXPECT_EQ(retired.GetKeyCount(), 1u);
  EXPECT_EQ(m_pChild->GetString(g_name), "first");
}

TEST_F(ClearingKeys, LookupsDuringAClearNeverSeeAHalfChangedList) {
  // A reader on another thread while the section is cleared and declared again, over and over.
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) (void)m_pSection->FindEntry(g_level);
  });
  CRetiredRegObjects retired;
  for (int i = 0; i < 200; ++i) {
    m_pSection->ClearEntries(&retired);
    // Twenty entries in front move Level from index 0 to 20, so the reader meets lists of changing
    // length and an identifier whose index changes.
    for (int k = 0; k < 20; ++k) m_pSection->AddEntry<BYTE>(g_gain, 1);
    m_pSection->AddEntry<BYTE>(g_level, 3);
  }
  stop = true;
  reader.join();
  EXPECT_NE(m_pSection->FindEntry(g_level), nullptr);
}

TEST_F(ClearingKeys, BoundAnonymousKeyReadsItsSubKeyAndUnbindCloses) {
  CKelvorRegKey* valveCal = m_root.AddSubKey("ValveCal");
  auto* visitor = static_cast<CAnonymousRegKey*>(valveCal->AddAnonymousChild());
  visitor->AddEntry<LONG>(g_gain, 7);
  for (const char* module : {"A_01", "B_02"}) {
    visitor->Bind(module);
    // The result is 1 for both modules because their Gain values do not exist yet and are created
    // with the default 7.
    EXPECT_EQ(visitor->CreateAndValidate(false), 1);
    visitor->SetLong(g_gain, module[0] == 'A' ? 11 : 22, eLogNever);
    visitor->Unbind();
  }
  visitor->Bind("A_01");
  EXPECT_EQ(visitor->GetLong(g_gain), 11);  // not the cached 22 of the other module
  visitor->Unbind();
  EXPECT_FALSE(visitor->IsNamed());
  EXPECT_FALSE(visitor->IsOpen());
}

}  // namespace

#include "settings/schema/InfoScreenKeys.h"

#include <atomic>
#include <string>

using namespace store;

namespace {

constexpr int kMaxLines = 10;
constexpr int kHighestItem = 70;

// Line defaults of one screen; lines past the screen's count are unused. Info1 has two sets.
struct InfoScreenRow {
  const char* m_pszScreen;
  int m_lineCount;
  int m_defaults[kMaxLines];
};

const InfoScreenRow kScreens[] = {
    {"PlanView", 5, {0, 0, 0, 0, 0}},
    {"CrossSectionView", 5, {0, 0, 0, 0, 0}},
    {"ProfileView", 5, {0, 0, 0, 0, 0}},
    {"SplitView", 5, {0, 0, 0, 0, 0}},
    {"LevelView", 5, {7, 53, 0, 0, 0}},
    {"Info1", 10, {12, 13, 14, 8, 16, 0, 0, 0, 0, 0}},
    {"Info2", 10, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0}},
};
// Info1 on a machine whose masts are mounted at location 4.
const int kInfo1AtMountingLocation4[kMaxLines] = {18, 14, 16, 0, 0, 0, 0, 0, 0, 0};

std::atomic<std::shared_ptr<const InfoScreenLineKeyGroups>> g_lineKeys;

}  // namespace

void DeclareInfoScreenKeys(CSectionBuildContext& context, CAppSettings& store) {
  auto groups = std::make_shared<InfoScreenLineKeyGroups>();
  groups->reserve(std::size(kScreens));
  for (const InfoScreenRow& screen : kScreens) {
    const bool info1 = &screen == &kScreens[eInfoScreenInfo1];
    const int* defaults = info1 && !context.MastMountingLocationIsNot4() ? kInfo1AtMountingLocation4 : screen.m_defaults;
    std::vector<CKeyID<int>>& group = groups->emplace_back();
    for (int line = 0; line < screen.m_lineCount; ++line) {
      const std::string name =
          std::string("Display.Infoscreens.") + screen.m_pszScreen + ".Line" + std::to_string(line + 1);
      CKeyID<int>& key = group.emplace_back();
      key.Initialise(store, name, MakeIntegerKeyAttributes(defaults[line], 0, kHighestItem));
    }
  }
  g_lineKeys.store(std::move(groups));
}

std::shared_ptr<const InfoScreenLineKeyGroups> InfoScreenLineKeys() {
  std::shared_ptr<const InfoScreenLineKeyGroups> groups = g_lineKeys.load();
  if (!groups) groups = std::make_shared<const InfoScreenLineKeyGroups>();
  return groups;
}

CKeyID<int> GetInfoScreenLineKey(int screen, int line) {
  const std::shared_ptr<const InfoScreenLineKeyGroups> groups = g_lineKeys.load();
  if (!groups || screen < 0 || screen >= static_cast<int>(groups->size())) return CKeyID<int>();
  const std::vector<CKeyID<int>>& group = (*groups)[screen];
  if (line < 0 || line >= static_cast<int>(group.size())) return CKeyID<int>();
  return group[line];
}

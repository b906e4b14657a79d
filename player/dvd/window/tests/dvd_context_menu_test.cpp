/*
 * Checks the DVD context menu as plain entries built from a snapshot, and once as the QMenu made
 * from them. The menu tests start from a shared playing snapshot or a default one, change a few
 * fields, build the entries and read them back, by fixed position for the pop-ups or by command id
 * for single items. The expected ids are literal numbers, so moving an id base breaks these tests.
 * The language lookup is also checked on its own.
 */
#include "player/dvd/window/dvd_context_menu.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// The result refers into `menu`, which must outlive it. A position past the end throws from at()
// instead of reading beyond the vector.
const MenuEntry& At(const std::vector<MenuEntry>& menu, int position) {
  return menu.at(static_cast<std::size_t>(position));
}

// Searches depth first, so an entry is tried before its children and a match may lie inside a
// pop-up. An entry without text is not returned, but its children are still searched.
const MenuEntry* Find(const std::vector<MenuEntry>& entries, int command) {
  for (const MenuEntry& entry : entries) {
    if (entry.command == command && !entry.text.isEmpty()) return &entry;
    if (const MenuEntry* inside = Find(entry.children, command)) return inside;
  }
  return nullptr;
}

// The item of `command`; a test failure and an empty entry when missing.
const MenuEntry& Get(const std::vector<MenuEntry>& menu, int command) {
  // Static, so that the reference returned for a missing item stays valid after the call.
  static const MenuEntry missing;
  const MenuEntry* found = Find(menu, command);
  if (!found) ADD_FAILURE() << "no item " << command;
  return found ? *found : missing;
}

// Stream indexes count from 0 while titles and chapters count from 1: the current subtitle is
// French, the current audio German, the title 2 of 3 and the chapter 5 of 12. The second audio
// stream has no code, only an identifier.
DvdMenuSnapshot Playing() {
  DvdMenuSnapshot s;
  s.playerState = 4;
  s.subpictures = {{"en", 0}, {"fr", 0}};
  s.currentSubpicture = 1;
  s.audio = {{"de", 0}, {"", 1033}};
  s.currentAudio = 0;
  s.titleCount = 3;
  s.currentTitle = 2;
  s.chapterCount = 12;
  s.currentChapter = 5;
  return s;
}

TEST(DvdContextMenu, ChapterPopupListsEachChapterOfTheTitle) {
  const auto menu = DvdContextMenu(Playing(), false);
  const MenuEntry& chapters = At(menu, kChapterPosition);
  ASSERT_EQ(chapters.text, "Chapter");
  ASSERT_EQ(chapters.children.size(), 12u);
  for (int n = 1; n <= 12; ++n) {
    const MenuEntry& item = chapters.children[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(item.text, QString("Chapter %1").arg(n));
    // Ids follow the chapter number, not the child index: chapter 1 at index 0 is 45401.
    EXPECT_EQ(item.command, 45400 + n);
    EXPECT_EQ(item.checked, n == 5) << n;
  }
  const MenuEntry& titles = At(menu, kTitlePosition);
  ASSERT_EQ(titles.text, "Title");
  ASSERT_EQ(titles.children.size(), 3u);
  EXPECT_EQ(titles.children[2].text, "Title 3");
  EXPECT_EQ(titles.children[2].command, 45303);
  EXPECT_TRUE(titles.children[1].checked);
  EXPECT_FALSE(titles.children[0].checked);
}

TEST(DvdContextMenu, StreamPopupsNameLanguagesAndCheckTheCurrentStream) {
  const auto menu = DvdContextMenu(Playing(), false);
  const MenuEntry& subtitles = At(menu, kSubTitlesPosition);
  ASSERT_EQ(subtitles.text, "SubTitles");
  ASSERT_EQ(subtitles.children.size(), 3u);
  // Disable takes index 0, so stream i sits at child i + 1 while its id stays 45100 + i.
  EXPECT_EQ(subtitles.children[0].command, 40070);
  EXPECT_EQ(subtitles.children[0].text, "Disable");
  EXPECT_FALSE(subtitles.children[0].checked);
  EXPECT_EQ(subtitles.children[1].command, 45100);
  EXPECT_EQ(subtitles.children[1].text, "English");
  EXPECT_FALSE(subtitles.children[1].checked);
  EXPECT_EQ(subtitles.children[2].command, 45101);
  EXPECT_EQ(subtitles.children[2].text, "French");
  EXPECT_TRUE(subtitles.children[2].checked);

  const MenuEntry& audio = At(menu, kAudioLanguagesPosition);
  ASSERT_EQ(audio.text, "Audio Languages");
  ASSERT_EQ(audio.children.size(), 2u);
  EXPECT_EQ(audio.children[0].text, "German");
  EXPECT_EQ(audio.children[0].command, 45200);
  EXPECT_TRUE(audio.children[0].checked);
  // No code in the stream entry: the attributes' language through the table.
  EXPECT_EQ(audio.children[1].text, "English");
  EXPECT_EQ(audio.children[1].command, 45201);
}

TEST(DvdContextMenu, DisabledSubpicturesCheckDisableAndNoStream) {
  DvdMenuSnapshot s = Playing();
  s.subpicturesDisabled = true;
  const auto menu = DvdContextMenu(s, false);
  const MenuEntry& subtitles = At(menu, kSubTitlesPosition);
  // The snapshot still names stream 1 as current; the disabled flag wins over it.
  EXPECT_TRUE(subtitles.children[0].checked);
  EXPECT_FALSE(subtitles.children[1].checked);
  EXPECT_FALSE(subtitles.children[2].checked);
}

TEST(DvdContextMenu, WithoutANavigatorTheStreamPopupsStayEmpty) {
  DvdMenuSnapshot s = Playing();
  // The snapshot keeps its streams, so state 0 alone must empty the lists. Only Disable remains,
  // unchecked even though the disabled flag is set.
  s.playerState = 0;
  s.subpicturesDisabled = true;
  const auto menu = DvdContextMenu(s, false);
  const MenuEntry& subtitles = At(menu, kSubTitlesPosition);
  ASSERT_EQ(subtitles.children.size(), 1u);
  EXPECT_FALSE(subtitles.children[0].checked);
  const MenuEntry& audio = At(menu, kAudioLanguagesPosition);
  EXPECT_TRUE(audio.children.empty());
  // An empty pop-up is a greyed entry, never a command item.
  EXPECT_FALSE(audio.enabled);
  EXPECT_EQ(audio.command, 0);
}

TEST(DvdContextMenu, TransportItemsGreyByPlayerState) {
  struct Case {
    int state;
    bool play, pause, stop;
  };
  // States 2 and 3 leave only Play, 1 and 5 grey only Pause, 4 greys only Play, and 0 and 7 grey
  // nothing.
  const Case cases[] = {{0, true, true, true},  {1, true, false, true}, {2, true, false, false},
                        {3, true, false, false}, {4, false, true, true}, {5, true, false, true},
                        {7, true, true, true}};
  for (const Case& c : cases) {
    DvdMenuSnapshot s;
    s.playerState = c.state;
    const auto menu = DvdContextMenu(s, false);
    EXPECT_EQ(Get(menu, 40003).enabled, c.play) << "state " << c.state;
    EXPECT_EQ(Get(menu, 40004).enabled, c.pause) << "state " << c.state;
    EXPECT_EQ(Get(menu, 40005).enabled, c.stop) << "state " << c.state;
  }
}

TEST(DvdContextMenu, ChecksFollowClosedCaptionsAndFullScreen) {
  DvdMenuSnapshot s = Playing();
  // The temporary menu lives until the end of the full expression, long enough for the reference
  // from Get.
  EXPECT_FALSE(Get(DvdContextMenu(s, false), 40015).checked);
  EXPECT_FALSE(Get(DvdContextMenu(s, false), 40016).checked);
  s.closedCaptions = true;
  const auto menu = DvdContextMenu(s, true);
  EXPECT_TRUE(Get(menu, 40015).checked);
  EXPECT_TRUE(Get(menu, 40016).checked);
  EXPECT_EQ(Get(menu, 40003).text, "Play\tx");
  EXPECT_EQ(Get(menu, 40016).text, "Full Screen\tm");
  EXPECT_EQ(Get(menu, 40036).text, "Original size\tn");
}

// Counts beyond their ranges would make ids of other commands (45400 is
// the chapter base, 46400 and up nothing of ours).
TEST(DvdContextMenu, ListsAreCutToTheirIdRanges) {
  DvdMenuSnapshot s = Playing();
  s.titleCount = 150;
  s.chapterCount = 5000;
  s.subpictures.assign(40, {"en", 0});
  s.audio.assign(12, {"en", 0});
  const auto menu = DvdContextMenu(s, false);
  const auto& titles = At(menu, kTitlePosition).children;
  ASSERT_EQ(titles.size(), 99u);
  // 99 titles fill 45301 to 45399; a hundredth would take 45400, the chapter base.
  EXPECT_EQ(titles.back().command, 45399);
  const auto& chapters = At(menu, kChapterPosition).children;
  ASSERT_EQ(chapters.size(), 999u);
  EXPECT_EQ(chapters.back().command, 46399);
  const auto& subtitles = At(menu, kSubTitlesPosition).children;
  ASSERT_EQ(subtitles.size(), 1u + 32u);
  EXPECT_EQ(subtitles.back().command, 45131);
  const auto& audio = At(menu, kAudioLanguagesPosition).children;
  ASSERT_EQ(audio.size(), 8u);
  EXPECT_EQ(audio.back().command, 45207);
}

TEST(StreamLanguageName, LocaleNameThenTableThenUnknown) {
  struct Case {
    DvdStreamLanguage language;
    const char* expected;
  };
  const Case cases[] = {
      {{"ja", 0}, "Japanese"},
      {{"de", 1036}, "German"},       // the stream's own code wins
      {{"", 1036}, "French"},         // no code: the attributes' identifier
      {{"qq", 1041}, "Japanese"},     // a code no locale knows
      {{"", 0}, "Unknown"},
      {{"", 99999}, "Unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StreamLanguageName(c.language), c.expected) << c.language.code.toStdString();
}

TEST(DvdContextMenu, BuiltMenuCarriesTheIdsInItsPopups) {
  // Widgets need a QApplication, so it must exist before BuildMenu makes the QMenu.
  testing::EnsureQtApp();
  const auto menu = BuildMenu(DvdContextMenu(Playing(), false), nullptr);
  const QList<QAction*> actions = menu->actions();
  // The same position constant indexes the entries and the built actions, so the actions have to
  // keep the entries' places.
  QMenu* chapters = actions.at(kChapterPosition)->menu();
  ASSERT_NE(chapters, nullptr);
  ASSERT_EQ(chapters->actions().size(), 12);
  EXPECT_EQ(chapters->actions().at(11)->data().toInt(), 45412);
  EXPECT_EQ(chapters->actions().at(11)->text(), "Chapter 12");
  EXPECT_TRUE(chapters->actions().at(4)->isChecked());
}

}  // namespace
}  // namespace solvanta

/*
 * Checks the parts of the player that work without a window: stored settings, command dispatch,
 * the small skin toggle, the command line and tooltip texts. The settings tests go through a real
 * file in a temporary folder, while the others work on values passed in. The toggle and the
 * command line parser take their base folder as an argument, so their results do not depend on
 * where the tests run.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "player/shell/command_dispatcher.h"
#include "player/shell/player_app.h"
#include "player/shell/player_settings.h"
#include "player/shell/skin_switch.h"
#include "player/shell/tooltip_texts.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

// Each test gets its own fixture and so its own empty folder; no settings file exists until a
// store writes one.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    ASSERT_TRUE(dir_.isValid());
  }
  QString File() const { return dir_.filePath("settings.ini"); }
  QTemporaryDir dir_;
};

TEST_F(SettingsTest, AbsentValuesReadAsTheirDefaults) {
  const CSettingsStore store(File());
  const PlayerSettings s = ReadPlayerSettings(store);
  EXPECT_EQ(s.fullScreenOnPlay, 0);
  EXPECT_EQ(s.autoStart, 0);
  EXPECT_EQ(s.skipForward, 20);
  EXPECT_EQ(s.skipBackward, 10);
  EXPECT_EQ(s.fastForward, 2);
  EXPECT_EQ(s.fastBackward, 2);
  EXPECT_FLOAT_EQ(s.slowForward, 0.5f);
  EXPECT_FLOAT_EQ(s.slowBackward, 0.5f);
  EXPECT_EQ(s.volume, 100);
  // An empty skin path stands for "none stored".
  EXPECT_EQ(s.currentSkin, "");
  EXPECT_TRUE(IsFirstRun(store));
}

TEST_F(SettingsTest, ValuesRoundTripThroughTheStoreFile) {
  {
    // This store is gone before the second one opens the file, so the values read below have to
    // come from disk.
    CSettingsStore store(File());
    store.WriteInt("g_bFullscreen", 1);
    store.WriteInt("AutoStart", 1);
    store.WriteInt("SkipForward", 0);  // used unchanged, not validated
    store.WriteInt("SkipBackward", 600);
    store.WriteInt("FastForward", 4);
    store.WriteInt("FastBackward", 3);
    // Rates are kept as text, which is why they pass through FormatRate and are compared as
    // strings further down.
    store.WriteString("SlowlyForward", FormatRate(0.25f));
    store.WriteString("SlowlyBackward", FormatRate(0.5f));
    store.WriteInt("Volume", 37);
    store.WriteString("mCurrentSkin", "/opt/solvanta/skin/small.ini");
    MarkFirstRunDone(store);
    store.Sync();
  }
  const CSettingsStore store(File());
  const PlayerSettings s = ReadPlayerSettings(store);
  EXPECT_EQ(s.fullScreenOnPlay, 1);
  EXPECT_EQ(s.autoStart, 1);
  EXPECT_EQ(s.skipForward, 0);
  EXPECT_EQ(s.skipBackward, 600);
  EXPECT_EQ(s.fastForward, 4);
  EXPECT_EQ(s.fastBackward, 3);
  EXPECT_FLOAT_EQ(s.slowForward, 0.25f);
  EXPECT_EQ(store.ReadString("SlowlyForward", ""), "0.25");
  EXPECT_EQ(store.ReadString("SlowlyBackward", ""), "0.5");
  EXPECT_EQ(s.volume, 37);
  EXPECT_EQ(s.currentSkin, "/opt/solvanta/skin/small.ini");
  EXPECT_FALSE(IsFirstRun(store));
}

TEST_F(SettingsTest, RatesFollowAtofAndIntegersOfTheWrongKindFallBack) {
  CSettingsStore store(File());
  // Text without a leading number reads as 0, not as the default of 0.5; leading blanks and
  // trailing characters are ignored.
  const std::vector<std::pair<QString, float>> rates = {
      {"fast", 0.0f}, {"  0.3x", 0.3f}, {"+0.75", 0.75f}, {"", 0.0f}, {"1e-1", 0.1f}};
  for (const auto& [text, expected] : rates) {
    store.WriteString("SlowlyForward", text);
    EXPECT_FLOAT_EQ(ReadPlayerSettings(store).slowForward, expected) << text.toStdString();
  }
  store.WriteString("SkipForward", "lots");
  // Integers behave differently from rates: unreadable text gives the default of 20 instead of 0.
  EXPECT_EQ(ReadPlayerSettings(store).skipForward, 20);
}

TEST(FormatRateTest, ThreeSignificantDigitsInShortestForm) {
  EXPECT_EQ(FormatRate(0.5f), "0.5");
  EXPECT_EQ(FormatRate(0.25f), "0.25");
  // The nearest float to 0.1 is slightly larger, about 0.1000000015; three digits hide that.
  EXPECT_EQ(FormatRate(0.1f), "0.1");
  EXPECT_EQ(FormatRate(0.123456f), "0.123");
}

TEST(CommandDispatcherTest, RunsRegisteredNumbersAndRangesOnly) {
  CCommandDispatcher dispatcher;
  std::vector<int> seen;
  dispatcher.Add(8, [&](int c) { seen.push_back(c); });
  // Both ends belong to the range: 47011 runs and records 11, while 47012 finds no handler and
  // returns false.
  dispatcher.AddRange(47000, 47011, [&](int c) { seen.push_back(c - 47000); });
  EXPECT_TRUE(dispatcher.Dispatch(8));
  EXPECT_TRUE(dispatcher.Dispatch(47011));
  EXPECT_FALSE(dispatcher.Dispatch(47012));
  EXPECT_FALSE(dispatcher.Dispatch(0));
  EXPECT_FALSE(dispatcher.Dispatch(9));
  dispatcher.Add(47005, [&](int) { seen.push_back(-1); });  // replaces the range
  EXPECT_TRUE(dispatcher.Dispatch(47005));
  // Adding 47005 removed the whole range, not just that number, so its neighbour 47004 no longer
  // runs.
  EXPECT_FALSE(dispatcher.Dispatch(47004));
  EXPECT_EQ(seen, (std::vector<int>{8, 11, -1}));
}

TEST(SmallSkinToggleTest, PressedTwiceReturnsToTheSkinBefore) {
  const QString dir = "/opt/s/";
  // The state is given as current skin, previous skin and small skin flag. The first toggle saves
  // the current path as the previous one, and the second loads it from there.
  const SkinSwitchResult first = ToggleSmallSkin({"/skins/blue.ini", "", false}, dir);
  EXPECT_EQ(first.skinToLoad, "/opt/s/skin/small.ini");
  EXPECT_EQ(first.state.previousSkin, "/skins/blue.ini");
  EXPECT_TRUE(first.state.smallSkin);
  const SkinSwitchResult second = ToggleSmallSkin(first.state, dir);
  EXPECT_EQ(second.skinToLoad, "/skins/blue.ini");
  EXPECT_EQ(second.state.currentSkin, "/skins/blue.ini");
  EXPECT_FALSE(second.state.smallSkin);
}

TEST(SmallSkinToggleTest, SmallSkinPickedFromTheMenuGoesBackToPreviousOrClassic) {
  const QString dir = "/opt/s/";
  // The file name alone marks this as a small skin although the flag is false, and "my-small.ini"
  // matches too. With no previous skin to return to, the classic one is loaded.
  const SkinSwitchResult fresh = ToggleSmallSkin({"/x/my-small.ini", "", false}, dir);
  EXPECT_EQ(fresh.skinToLoad, "/opt/s/skin/classic1.ini");
  EXPECT_FALSE(fresh.state.smallSkin);
  const SkinSwitchResult withPrevious = ToggleSmallSkin({"/x/small.ini", "/y/old.ini", false}, dir);
  EXPECT_EQ(withPrevious.skinToLoad, "/y/old.ini");
  EXPECT_FALSE(withPrevious.state.smallSkin);
  // "small.ini" is matched with its case.
  EXPECT_EQ(ToggleSmallSkin({"/x/SMALL.INI", "", false}, dir).skinToLoad, "/opt/s/skin/small.ini");
}

TEST(CommandLineTest, TakesTheFirstPathAndMakesItAbsolute) {
  // The first argument is the program itself and is skipped; with nothing after it the result is
  // empty.
  EXPECT_EQ(FileFromCommandLine({"solvanta"}, "/home/u"), "");
  EXPECT_EQ(FileFromCommandLine({"solvanta", "clip.mpg"}, "/home/u"), "/home/u/clip.mpg");
  // The option is passed over, "../v/a.avi" is resolved against /home/u to /home/v/a.avi, and the
  // later argument is ignored.
  EXPECT_EQ(FileFromCommandLine({"solvanta", "-x", "../v/a.avi", "b"}, "/home/u"), "/home/v/a.avi");
  EXPECT_EQ(FileFromCommandLine({"solvanta", "/m/A B.mpg"}, "/home/u"), "/m/A B.mpg");
  // A URL must not be joined to the current folder, so it comes back as given.
  EXPECT_EQ(FileFromCommandLine({"solvanta", "http://h/s.asf"}, "/home/u"), "http://h/s.asf");
  // After "--" a leading dash no longer marks an option.
  EXPECT_EQ(FileFromCommandLine({"solvanta", "--", "-odd.mpg"}, "/home/u"), "/home/u/-odd.mpg");
}

TEST(ToolTipTest, KnownCommandsHaveTexts) {
  EXPECT_EQ(ToolTipForCommand(40003), "Play");
  EXPECT_EQ(ToolTipForCommand(40007), "Rewind");
  EXPECT_EQ(ToolTipForCommand(40029), "Step Forward");
  // 40018, the open command, has no text of its own, so the result is an empty optional and not an
  // empty string.
  EXPECT_FALSE(ToolTipForCommand(40018).has_value());
}

}  // namespace
}  // namespace solvanta

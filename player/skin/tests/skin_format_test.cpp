/*
 * Pins down the skin file format from the bottom up: tokens and numbers, whole control entries,
 * the table of control ids, the INI reader, and the loading of a complete skin and its images. The
 * parsing cases work on plain strings; those that need files write them to a temporary folder
 * through the fixture. Many expected values follow from one rule, that a missing token repeats the
 * last one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "player/skin/skin_control_table.h"
#include "player/skin/skin_file.h"
#include "player/skin/skin_images.h"
#include "player/skin/skin_ini.h"
#include "player/skin/skin_tokens.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

class SkinFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureQtApp(); }
  // The QFile closes when this returns, so the content is on disk before the caller opens the
  // path.
  QString Write(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  QTemporaryDir dir_;
};

TEST(SplitTokenTest, TakesTokensAndRepeatsTheLastOne) {
  // Blanks after a comma go when the rest is trimmed, but those before a comma stay in the token.
  // Once "x" is all that is left, it is returned again on each further call.
  QString rest = "ID_PLAYBACK_PLAY ,  12 , 60,x";
  EXPECT_EQ(SplitToken(rest), "ID_PLAYBACK_PLAY ");  // blank before the comma stays
  EXPECT_EQ(rest, "12 , 60,x");
  EXPECT_EQ(SplitToken(rest), "12 ");
  EXPECT_EQ(SplitToken(rest), "60");
  EXPECT_EQ(SplitToken(rest), "x");
  EXPECT_EQ(rest, "x");
  EXPECT_EQ(SplitToken(rest), "x");
}

TEST(SplitTokenTest, CutsOverlongTokens) {
  // The first cut must not leave the other 341 characters behind: the rest starts after the comma,
  // with the b's.
  QString rest = QString(600, QChar('a')) + "," + QString(600, QChar('b'));
  EXPECT_EQ(SplitToken(rest).size(), kMaxTokenChars);
  EXPECT_EQ(SplitToken(rest).size(), kMaxTokenChars);
}

TEST(ParseIntTest, FollowsAtoiRules) {
  const std::vector<std::pair<QString, int>> cases = {
      {"42", 42},       {"  -7", -7},       {"+3px", 3},       {"", 0},
      {"abc", 0},       {"12 34", 12},      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN}, {"\t\n5", 5}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseInt(text), expected) << text.toStdString();
}

TEST(ParseRectTest, OnlyNameAndNumberRepeatsTheNumber) {
  // The 5 serves as x, y, width and height, then as tooltip and as flag; not being a T, it leaves
  // twoState off. The inclusive corner is 5 + 5 - 1 = 9.
  const SkinButtonEntry entry = ParseButtonEntry("NAME,5");
  EXPECT_EQ(entry.name, "NAME");
  EXPECT_EQ(entry.rect, QRect(QPoint(5, 5), QPoint(9, 9)));  // (5,5)-(10,10) exclusive
  EXPECT_EQ(entry.tooltip, "5");
  EXPECT_FALSE(entry.twoState);
}

TEST(ParseRectTest, HugeAndNegativeValuesAreClamped) {
  // ParseInt passes the first three through at the int limits, and ParseRect then brings them into
  // the coordinate range.
  QString rest = "2147483647,-2147483648,2147483647,-5";
  const QRect rect = ParseRect(rest);
  EXPECT_EQ(rect.left(), kMaxCoordinate);
  EXPECT_EQ(rect.top(), -kMaxCoordinate);
  EXPECT_EQ(rect.width(), kMaxCoordinate);
  EXPECT_EQ(rect.height(), 0);
}

TEST(SkinEntryTest, FlagsLookAtTheFirstCharacterOnly) {
  const SkinButtonEntry two = ParseButtonEntry("A,1,2,3,4,Tip,Two");
  EXPECT_TRUE(two.twoState);
  EXPECT_FALSE(ParseButtonEntry("A,1,2,3,4,Tip,t").twoState);

  // The two letters after the face are bold and italic. Italic is switched on by F here, so that F
  // must not be read as "false"; N leaves either one off.
  const SkinTextEntry text = ParseTextEntry("ID_SONG_NAME,Arial,T,F,12,255,12,8,200,14,NO FILE,x");
  EXPECT_TRUE(text.bold);
  EXPECT_TRUE(text.italic);
  EXPECT_EQ(text.height, 12);
  EXPECT_EQ(text.colour, 255u);
  EXPECT_EQ(text.rect, QRect(12, 8, 200, 14));
  EXPECT_EQ(text.text, "NO FILE");
  const SkinTextEntry plain = ParseTextEntry("X,Arial,N,N,11,16711680,0,0,1,1,,x");
  EXPECT_FALSE(plain.bold);
  EXPECT_FALSE(plain.italic);
  EXPECT_EQ(plain.text, "");

  const SkinTrackbarEntry h =
      ParseTrackbarEntry("IDC_SLIDER1_PLAYBACK_POSITION,thumb.bmp,thumb2.bmp,12,40,200,10,H,0,x");
  EXPECT_TRUE(h.horizontal);
  EXPECT_EQ(h.thumbImage, "thumb.bmp");
  EXPECT_EQ(h.thumbDragImage, "thumb2.bmp");
  EXPECT_EQ(h.rect, QRect(12, 40, 200, 10));
  EXPECT_FALSE(ParseTrackbarEntry("V,a,b,1,2,3,4,,100,x").horizontal);  // empty: vertical
  EXPECT_EQ(ParseTrackbarEntry("V,a,b,1,2,3,4,V,100,x").position, 100);

  // H makes a progress bar vertical, whereas in a trackbar entry it means horizontal.
  const SkinProgressEntry p = ParseProgressEntry("P,Tip,1,2,3,4,H");
  EXPECT_EQ(p.tooltip, "Tip");
  EXPECT_EQ(p.rect, QRect(1, 2, 3, 4));
  EXPECT_TRUE(p.vertical);
}

TEST(SkinEntryTest, LongFaceNamesAreCut) {
  const SkinTextEntry text = ParseTextEntry("T," + QString(100, QChar('F')) + ",N,N,12,0,0,0,10,10,,x");
  EXPECT_EQ(text.face.size(), kMaxFaceNameChars);
}

TEST(SkinControlTableTest, LooksUpExactNames) {
  EXPECT_EQ(SkinControlTable.size(), 31u);
  EXPECT_EQ(LookupControlId("ID_PLAYBACK_PLAY"), 40003);
  EXPECT_EQ(LookupControlId("ID_POPUP_HELP"), 40082);
  EXPECT_EQ(LookupControlId("TEXT_POS"), 12);
  // Two names share the id 12, so an id can't be turned back into one name.
  EXPECT_EQ(LookupControlId("ID_CHANGE_SKIN"), 12);
  EXPECT_EQ(LookupControlId("id_playback_play"), 0);
  // SplitToken keeps a blank before the comma, and a name that still has it finds nothing.
  EXPECT_EQ(LookupControlId("ID_PLAYBACK_PLAY "), 0);
  EXPECT_EQ(LookupControlId("ID_LOOP_STATUS"), 0);
}

TEST_F(SkinFormatTest, IniReadsWithoutCaseAndTakesTheFirstSectionAndKey) {
  // The first "main" wins over "MAIN", and the second [BACKGROUND] is not reached, so its Mask
  // reads as absent. The \r of each line end goes with the trimming.
  const QString path = Write("a.ini",
                             "; comment\r\n"
                             "[Background]\r\n"
                             "  main =  \"main.bmp\" \r\n"
                             "MAIN=second.bmp\r\n"
                             "Over='over.bmp\r\n"
                             "[BACKGROUND]\r\n"
                             "Mask=never.bmp\r\n"
                             "[Empty]\r\n");
  const CSkinIni ini(path);
  EXPECT_EQ(ini.Read("BACKGROUND", "Main"), "main.bmp");
  EXPECT_EQ(ini.Read("background", "over"), "'over.bmp");  // no matching pair: kept
  EXPECT_EQ(ini.Read("BACKGROUND", "Mask", "dflt"), "dflt");
  QStringList keys;
  EXPECT_TRUE(ini.GetKeys("BACKGROUND", keys));
  // The list keeps names a lookup would treat as equal, because the number of keys decides how
  // many entries are read.
  EXPECT_EQ(keys, QStringList({"main", "MAIN", "Over"}));
  EXPECT_FALSE(ini.GetKeys("Empty", keys));
  EXPECT_FALSE(ini.GetKeys("Missing", keys));
  EXPECT_EQ(CSkinIni(dir_.filePath("absent.ini")).Read("A", "B", "x"), "x");
}

TEST_F(SkinFormatTest, IniSkipsAByteOrderMark) {
  // With the mark left in, the first line would not begin with '[', and Main would be dropped for
  // want of a section.
  const QString path = Write("bom.ini", "\xEF\xBB\xBF[BACKGROUND]\nMain=m.png\n");
  EXPECT_EQ(CSkinIni(path).Read("BACKGROUND", "Main"), "m.png");
}

TEST_F(SkinFormatTest, IniValuesAreCut) {
  const QString path = Write("long.ini", "[S]\nk=" + QByteArray(5000, 'v') + "\n");
  EXPECT_EQ(CSkinIni(path).Read("S", "k").size(), CSkinIni::kMaxValueChars);
}

TEST_F(SkinFormatTest, EntriesAreNumberedFromOneUpToTheKeyCount) {
  // Three keys mean that the numbers 1 to 3 are tried: 3 is absent and 4 lies beyond the count, so
  // D is lost. In TEXTINFO the empty entry 1 is skipped without ending the list.
  const QString path = Write("n.ini",
                             "[BUTTON]\n"
                             "1=A,0,0,1,1,a,N\n"
                             "2=B,0,0,1,1,b,N\n"
                             "4=D,0,0,1,1,d,N\n"
                             "[TEXTINFO]\n"
                             "1=\n"
                             "2=T,Arial,N,N,10,0,0,0,5,5,hello,x\n");
  const SkinFile skin = ReadSkinFile(path);
  ASSERT_EQ(skin.buttons.size(), 2u);
  EXPECT_EQ(skin.buttons[0].name, "A");
  EXPECT_EQ(skin.buttons[1].name, "B");
  ASSERT_EQ(skin.texts.size(), 1u);
  EXPECT_EQ(skin.texts[0].text, "hello");
  EXPECT_TRUE(skin.trackbars.empty());
  EXPECT_TRUE(skin.progressBars.empty());
}

TEST_F(SkinFormatTest, SkinDirectoryIsTheFolderEvenWhenItRepeatsTheFileName) {
  EXPECT_EQ(SkinDirectory("/opt/skins/classic1.ini"), "/opt/skins/");
  // The folder name contains the file name, so cutting at its first occurrence would give "/opt/".
  EXPECT_EQ(SkinDirectory("/opt/classic1.ini.d/classic1.ini"), "/opt/classic1.ini.d/");
  EXPECT_EQ(SkinDirectory("skin/x.ini"), QDir::currentPath() + "/skin/");
}

TEST_F(SkinFormatTest, LoadImageFileDecodesOrLeavesTheImageEmpty) {
  QImage source(7, 5, QImage::Format_RGB32);
  source.fill(Qt::red);
  ASSERT_TRUE(source.save(dir_.filePath("ok.bmp")));
  Write("broken.bmp", "BM not really a bitmap");

  // Starts out filled, to show that loading replaces the old content.
  QImage image(3, 3, QImage::Format_RGB32);
  QSize size;
  EXPECT_TRUE(LoadImageFile(dir_.filePath("ok.bmp"), image, size));
  EXPECT_EQ(size, QSize(7, 5));
  EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::red));
  // Covers a bad header, no file, a folder and an endless device; a loader without a limit on its
  // reading would hang on the last.
  for (const QString& bad : {dir_.filePath("broken.bmp"), dir_.filePath("absent.bmp"), dir_.path(),
                             QStringLiteral("/dev/zero")}) {
    EXPECT_FALSE(LoadImageFile(bad, image, size)) << bad.toStdString();
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(size, QSize(0, 0));
  }
}

}  // namespace
}  // namespace solvanta

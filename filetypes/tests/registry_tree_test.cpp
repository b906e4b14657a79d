/*
 * Checks the registry-like tree of keys and named values that holds the file type associations,
 * and its JSON text form. The tests cover case-blind lookup, the default value (the one with an
 * empty name), deletion, and the limits on key paths. The rest write a tree out and parse it back,
 * or feed Parse damaged text and compare serialized bytes to show that nothing changed.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "filetypes/registry_tree.h"

namespace solvanta {
namespace {

TEST(RegistryTreeTest, KeysAndValueNamesCompareWithoutCaseAndKeepTheirSpelling) {
  CRegistryTree tree;
  ASSERT_TRUE(tree.CreateKey("Solvanta+\\Shell\\Open"));
  EXPECT_TRUE(tree.KeyExists("SOLVANTA+\\shell\\OPEN"));
  // The second write differs only in case, so it replaces "x" with "y" in the same value, and the
  // name keeps the spelling of the first write.
  ASSERT_TRUE(tree.WriteValue("solvanta+\\shell\\open", "Backup Type", "x"));
  ASSERT_TRUE(tree.WriteValue("Solvanta+\\Shell\\Open", "backup type", "y"));
  EXPECT_EQ(tree.ReadValue("SOLVANTA+\\SHELL\\OPEN", "BACKUP TYPE"), "y");
  // One backslash in a key is two in JSON and four in this C++ literal.
  EXPECT_TRUE(tree.Serialize().contains("\"Solvanta+\\\\Shell\\\\Open\"")) << tree.Serialize().constData();
  EXPECT_TRUE(tree.Serialize().contains("\"Backup Type\": \"y\"")) << tree.Serialize().constData();
}

TEST(RegistryTreeTest, DefaultValueIsDistinctFromAnEmptyOneAndFromNone) {
  CRegistryTree tree;
  ASSERT_TRUE(tree.CreateKey(".mp3"));
  EXPECT_EQ(tree.ReadValue(".mp3", ""), std::nullopt);
  ASSERT_TRUE(tree.WriteValue(".mp3", "", ""));
  EXPECT_EQ(tree.ReadValue(".mp3", ""), QString(""));
  // A default value holding an empty string still counts as content; only deleting it empties the
  // key.
  EXPECT_FALSE(tree.IsKeyEmpty(".mp3"));
  EXPECT_TRUE(tree.DeleteValue(".mp3", ""));
  EXPECT_TRUE(tree.IsKeyEmpty(".mp3"));
  EXPECT_FALSE(tree.WriteValue(".wav", "", "x")) << "writing needs the key";
}

TEST(RegistryTreeTest, DeleteKeyRefusesKeysWithSubkeys) {
  CRegistryTree tree;
  // Creating the nested key also creates its parent "a", which cannot be deleted until "b" is
  // gone.
  ASSERT_TRUE(tree.CreateKey("a\\b"));
  EXPECT_FALSE(tree.DeleteKey("A"));
  EXPECT_TRUE(tree.DeleteKey("a\\B"));
  EXPECT_TRUE(tree.DeleteKey("a"));
  EXPECT_FALSE(tree.KeyExists("a"));
  EXPECT_FALSE(tree.DeleteKey("a"));
}

TEST(RegistryTreeTest, MalformedKeyPathsAreRefused) {
  CRegistryTree tree;
  // An empty path, a leading, a trailing and a doubled backslash each contain an empty key name.
  for (const char* key : {"", "\\a", "a\\", "a\\\\b"}) {
    EXPECT_FALSE(tree.CreateKey(key)) << key;
    EXPECT_FALSE(tree.KeyExists(key)) << key;
  }
}

TEST(RegistryTreeTest, KeysNestAtMostTheRegistrysDepthWithNamesOfItsLength) {
  // Builds a path of the given depth: 3 gives k\k\k.
  const auto path = [](qsizetype depth) {
    QStringList parts(depth, QStringLiteral("k"));
    return parts.join(QLatin1Char('\\'));
  };
  CRegistryTree tree;
  EXPECT_TRUE(tree.CreateKey(path(CRegistryTree::kMaxKeyDepth)));
  EXPECT_TRUE(tree.KeyExists(path(CRegistryTree::kMaxKeyDepth)));
  EXPECT_FALSE(tree.CreateKey(path(CRegistryTree::kMaxKeyDepth + 1)));
  EXPECT_TRUE(tree.CreateKey(QString(CRegistryTree::kMaxKeyNameChars, u'n')));
  // The length limit applies to each name in the path, here to the second one.
  EXPECT_FALSE(tree.CreateKey(QStringLiteral("a\\") + QString(CRegistryTree::kMaxKeyNameChars + 1, u'n')));
  // A damaged store naming a key thousands deep is refused whole, not
  // written out level by level until the stack or the memory runs out.
  const QByteArray store = "{\"format\":\"solvanta-file-types\",\"version\":1,\"keys\":{\"" +
                           path(20000).replace(QLatin1Char('\\'), QLatin1String("\\\\")).toUtf8() + "\":{}}}";
  CRegistryTree parsed;
  EXPECT_FALSE(parsed.Parse(store));
  // A tree at exactly the permitted depth and name length must survive the round trip, so Parse
  // and CreateKey have to agree on the limits.
  EXPECT_TRUE(parsed.Parse(tree.Serialize()));
  EXPECT_EQ(parsed.Serialize(), tree.Serialize());
}

TEST(RegistryTreeTest, SerializeAndParseRoundTripExactly) {
  CRegistryTree tree;
  tree.CreateKey(".MP3");
  tree.WriteValue(".MP3", "", "Solvanta+");
  tree.WriteValue(".MP3", "Backup type", "other \"quoted\" \\ \n name");
  tree.CreateKey("Solvanta+\\shell\\open\\command");
  tree.WriteValue("Solvanta+\\shell\\open\\command", "", "\"/a b/%1\" \"%1\"");
  // A key without values or subkeys must be written out too, or it would vanish on the next load.
  tree.CreateKey("empty");
  CRegistryTree parsed;
  ASSERT_TRUE(parsed.Parse(tree.Serialize()));
  EXPECT_EQ(parsed.Serialize(), tree.Serialize());
  EXPECT_EQ(parsed.ReadValue(".mp3", "backup TYPE"), "other \"quoted\" \\ \n name");
  EXPECT_TRUE(parsed.KeyExists("Solvanta+\\shell"));
  EXPECT_TRUE(parsed.IsKeyEmpty("EMPTY"));
}

TEST(RegistryTreeTest, TextThatIsNotAStoreLeavesTheTreeUnchanged) {
  CRegistryTree tree;
  tree.CreateKey(".mp3");
  tree.WriteValue(".mp3", "", "keep");
  const QByteArray before = tree.Serialize();
  // In order: no text, cut-off JSON, a wrong root type, a foreign format, another version, a
  // number as a value, and a key path ending in a backslash.
  for (const char* text : {"", "{", "[]", "{\"format\":\"other\",\"version\":1,\"keys\":{}}",
                           "{\"format\":\"solvanta-file-types\",\"version\":2,\"keys\":{}}",
                           "{\"format\":\"solvanta-file-types\",\"version\":1,\"keys\":{\".a\":{\"\":5}}}",
                           "{\"format\":\"solvanta-file-types\",\"version\":1,\"keys\":{\"a\\\\\":{}}}"}) {
    EXPECT_FALSE(tree.Parse(text)) << text;
    EXPECT_EQ(tree.Serialize(), before) << text;
  }
}

}  // namespace
}  // namespace solvanta

/*
 * Tests the table of file types and the rules that take extensions over and give them back,
 * against a store in memory. The fixture holds one store and one grouping, and its helpers set up
 * a previous owner, turn extensions into checks and apply them. Many tests apply twice, first with
 * a box checked and then with none, and read the raw values after each step, so the order of the
 * calls is part of what they test. The store can be told to refuse one value, which drives the
 * failure cases.
 */
#include <gtest/gtest.h>

#include "filetypes/association_rules.h"
#include "filetypes/registry_tree.h"

namespace solvanta {
namespace {

const QString kProgram = "/opt/Solvanta Player/solvanta";
// The program and the file placeholder are quoted separately, since the blank in the folder name
// would otherwise split the path into two arguments.
const QString kCommand = "\"/opt/Solvanta Player/solvanta\" \"%1\"";

// Callers use the result as an index, so the extension must be spelled exactly as in the table,
// dot included.
int Row(const char* extension) {
  for (int i = 0; i < kFileTypeCount; ++i) {
    if (QString(FileTypeTable[static_cast<size_t>(i)].extension) == extension) return i;
  }
  return -1;
}

// A store that refuses some writes, as a registry without rights does.
class CRefusingStore : public CRegistryTree {
 public:
  QString refusedKey;
  QString refusedName;
  bool WriteValue(const QString& key, const QString& name, const QString& value) override {
    // Key and value name must both match, so the backup of an extension can fail while its default
    // is still writable, or the other way round.
    if (SameName(key, refusedKey) && SameName(name, refusedName)) return false;
    return CRegistryTree::WriteValue(key, name, value);
  }
};

class AssociationRulesTest : public ::testing::Test {
 protected:
  void Owned(const char* extension, const char* type) {
    // The key has to come first, because WriteValue fails on a key that doesn't exist. The empty
    // name is the key's default value, which names the owner of the extension.
    tree_.CreateKey(extension);
    tree_.WriteValue(extension, "", type);
  }
  std::optional<QString> Value(const char* key, const char* name = "") const { return tree_.ReadValue(key, name); }
  FileTypeChecks Checked(std::initializer_list<const char*> extensions) const {
    // The array starts all false, so extensions that aren't listed count as unchecked, and an
    // empty list asks to give back whatever the player holds.
    FileTypeChecks checks{};
    for (const char* e : extensions) checks[static_cast<size_t>(Row(e))] = true;
    return checks;
  }
  WriteFailures Apply(const FileTypeChecks& checks) {
    return ApplyAssociations(tree_, checks, kProgram, groups_);
  }

  CRefusingStore tree_;
  FileTypeGroups groups_ = SeparateGroups();
};

// The dialog finds a box by adding the row number to the first box's id, so a moved row would tie
// a box to another extension.
TEST(FileTypeTableTest, RowsFollowTheCheckBoxOrder) {
  EXPECT_STREQ(FileTypeTable[0].extension, ".wmv");
  EXPECT_STREQ(FileTypeTable[13].extension, ".mp3");
  EXPECT_STREQ(FileTypeTable[26].extension, ".bmp");
  EXPECT_STREQ(FileTypeTable[31].extension, ".ogm");
  EXPECT_STREQ(FileTypeTable[31].contentType, "Video file");
  EXPECT_STREQ(FileTypeTable[31].description, "Solvanta+ video");
  int audio = 0;
  for (const auto& row : FileTypeTable) {
    EXPECT_STREQ(row.typeName, "Solvanta+");
    EXPECT_STREQ(row.iconIndex, "0");
    audio += QString(row.contentType) == "Audio file";
  }
  EXPECT_EQ(audio, 13);
  // A "%1" inside the program path must come through untouched; only the last, separately quoted
  // one is the placeholder for the file.
  EXPECT_EQ(OpenCommand("/a/%1 b"), "\"/a/%1 b\" \"%1\"");
}

TEST_F(AssociationRulesTest, CheckedTypeOfAnotherProgramIsTakenOverAndGivenBack) {
  Owned(".mp3", "mp3file");
  EXPECT_TRUE(Apply(Checked({".mp3"})).isEmpty());
  EXPECT_EQ(Value(".mp3"), "Solvanta+");
  EXPECT_EQ(Value(".mp3", "Backup type"), "mp3file");
  EXPECT_TRUE(ReadAssociations(tree_)[static_cast<size_t>(Row(".mp3"))]);

  EXPECT_TRUE(Apply(Checked({})).isEmpty());
  EXPECT_EQ(Value(".mp3"), "mp3file");
  EXPECT_EQ(Value(".mp3", "Backup type"), "mp3file") << "the backup is never deleted";
}

TEST_F(AssociationRulesTest, UncheckedTypeOfAnotherProgramIsLeftAlone) {
  // The default belongs to another program, so the old backup must not be copied over it although
  // the box is unchecked.
  Owned(".avi", "avifile");
  tree_.WriteValue(".avi", "Backup type", "older");
  Apply(Checked({}));
  EXPECT_EQ(Value(".avi"), "avifile");
  EXPECT_EQ(Value(".avi", "Backup type"), "older");
}

TEST_F(AssociationRulesTest, ExtensionWithoutKeyIsCreatedAndEmptiedByTheDialog) {
  Apply(Checked({".ogm"}));
  EXPECT_EQ(Value(".ogm"), "Solvanta+");
  EXPECT_EQ(Value(".ogm", "Content Type"), "Video file");
  // No backup at all marks a key that wasn't there before. Unchecking still leaves the key with an
  // empty default; removing it is left to RestoreAssociations.
  EXPECT_EQ(Value(".ogm", "Backup type"), std::nullopt);
  Apply(Checked({}));
  EXPECT_EQ(Value(".ogm"), QString(""));
  EXPECT_EQ(Value(".ogm", "Content Type"), "Video file");
}

TEST_F(AssociationRulesTest, UpperCaseTypeNameCountsAsThePlayers) {
  Owned(".wav", "SOLVANTA+");
  // Were the upper-case name taken for a foreign owner, it would be saved as the backup and
  // "wavfile" would be lost.
  tree_.WriteValue(".wav", "Backup type", "wavfile");
  EXPECT_TRUE(ReadAssociations(tree_)[static_cast<size_t>(Row(".wav"))]);
  Apply(Checked({".wav"}));
  EXPECT_EQ(Value(".wav"), "SOLVANTA+") << "already ours: nothing is written";
  Apply(Checked({}));
  EXPECT_EQ(Value(".wav"), "wavfile");
}

TEST_F(AssociationRulesTest, KeyWithoutDefaultIsTakenOverWithAnEmptyBackup) {
  tree_.CreateKey(".mid");
  tree_.WriteValue(".mid", "PerceivedType", "audio");
  Apply(Checked({".mid"}));
  EXPECT_EQ(Value(".mid"), "Solvanta+");
  // The backup is empty but present, which tells this key, found without a default, from one the
  // player created.
  EXPECT_EQ(Value(".mid", "Backup type"), QString(""));
  Apply(Checked({}));
  EXPECT_EQ(Value(".mid"), QString(""));
  EXPECT_EQ(Value(".mid", "PerceivedType"), "audio");
}

// The backup has to be written before the default, and its failure has to stop the takeover, or
// the name "mp3file" would exist nowhere any more.
TEST_F(AssociationRulesTest, DefaultIsNotReplacedWhenItsBackupCannotBeStored) {
  Owned(".mp3", "mp3file");
  tree_.refusedKey = ".mp3";
  tree_.refusedName = "Backup type";
  const WriteFailures failures = Apply(Checked({".mp3"}));
  EXPECT_EQ(failures, QStringList{".mp3"});
  EXPECT_EQ(Value(".mp3"), "mp3file");
}

TEST_F(AssociationRulesTest, RefusedWritesAreReportedAndTheRestGoesOn) {
  Owned(".mp3", "mp3file");
  tree_.refusedKey = ".mp3";
  // Here the backup can be written and the default can't. The extension is reported once, and .wav
  // is still taken over.
  tree_.refusedName = "";
  const WriteFailures failures = Apply(Checked({".mp3", ".wav"}));
  EXPECT_EQ(failures, QStringList{".mp3"});
  EXPECT_EQ(Value(".mp3"), "mp3file");
  EXPECT_EQ(Value(".wav"), "Solvanta+");
}

TEST_F(AssociationRulesTest, CommandKeyIsMadeOnceAndFollowsTheProgram) {
  // The command key is made even when no box is checked.
  Apply(Checked({}));
  EXPECT_EQ(Value("Solvanta+"), "Solvanta+ video");
  EXPECT_EQ(Value("Solvanta+\\DefaultIcon"), "/opt/Solvanta Player/solvanta,0");
  EXPECT_EQ(Value("Solvanta+\\shell\\open\\command"), kCommand);

  ApplyAssociations(tree_, Checked({}), "/home/u/solvanta", groups_);
  EXPECT_EQ(Value("Solvanta+\\shell\\open\\command"), "\"/home/u/solvanta\" \"%1\"");
  EXPECT_EQ(Value("Solvanta+\\DefaultIcon"), "/home/u/solvanta,0");
  // Type names are compared without case, but program paths are not: a command differing only in
  // case has to be rewritten.
  ApplyAssociations(tree_, Checked({}), "/HOME/U/solvanta", groups_);
  EXPECT_EQ(Value("Solvanta+\\shell\\open\\command"), "\"/HOME/U/solvanta\" \"%1\"")
      << "paths differing only in case are different programs";
}

TEST_F(AssociationRulesTest, MissingCommandAndIconAreRepaired) {
  Apply(Checked({}));
  tree_.DeleteValue("Solvanta+\\shell\\open\\command", "");
  tree_.DeleteKey("Solvanta+\\DefaultIcon");
  // Any row would do here, because the rows share one type name and therefore one command key.
  EXPECT_TRUE(EnsureCommandKey(tree_, FileTypeTable[5], kProgram).isEmpty());
  EXPECT_EQ(Value("Solvanta+\\shell\\open\\command"), kCommand);
  EXPECT_EQ(Value("Solvanta+\\DefaultIcon"), "/opt/Solvanta Player/solvanta,0");
  EXPECT_EQ(Value("Solvanta+"), "Solvanta+ video");
}

TEST_F(AssociationRulesTest, RestoreGivesEachOfOurTypesBack) {
  Owned(".mp3", "mp3file");
  Owned(".avi", "avifile");
  tree_.CreateKey(".mid");
  // Each extension meets a different case: .mp3 has a named backup, .mid an empty one, .ogm had no
  // key before, and .wav changes hands before the restore. The type .avi is never taken.
  Apply(Checked({".mp3", ".ogm", ".wav", ".mid"}));
  Owned(".wav", "thirdparty");  // taken by another program since
  // DeleteKey refuses a key with subkeys, so .ogm must survive while the player's own values in it
  // go.
  tree_.CreateKey(".ogm\\OpenWithList");  // a key with a subkey stays

  EXPECT_TRUE(RestoreAssociations(tree_, kProgram, groups_).isEmpty());
  EXPECT_EQ(Value(".mp3"), "mp3file");
  EXPECT_EQ(Value(".avi"), "avifile");
  EXPECT_EQ(Value(".wav"), "thirdparty");
  EXPECT_EQ(Value(".wav", "Content Type"), "Audio file");
  EXPECT_EQ(Value(".mid"), QString("")) << "empty backup: empty default";
  EXPECT_TRUE(tree_.KeyExists(".ogm"));
  EXPECT_EQ(Value(".ogm"), std::nullopt);
  EXPECT_EQ(Value(".ogm", "Content Type"), std::nullopt);
  EXPECT_EQ(Value("Solvanta+\\shell\\open\\command"), kCommand);

  // Serialize gives equal bytes for equal trees, so comparing the text shows that a second restore
  // changes nothing.
  const QByteArray once = tree_.Serialize();
  RestoreAssociations(tree_, kProgram, groups_);
  EXPECT_EQ(tree_.Serialize(), once);
}

TEST_F(AssociationRulesTest, RestoreRemovesOnlyOurValuesFromKeysWeCreated) {
  Apply(Checked({".ogm", ".gif"}));
  tree_.WriteValue(".gif", "OtherProgram", "keep me");
  // The value no longer holds what the player wrote, so it counts as foreign and keeps the key
  // alive, just as the extra value does for .gif. The key .bmp ends up empty and is deleted.
  tree_.WriteValue(".ogm", "Content Type", "video/ogg");  // rewritten by another program
  RestoreAssociations(tree_, kProgram, groups_);
  EXPECT_EQ(Value(".gif", "OtherProgram"), "keep me");
  EXPECT_EQ(Value(".gif"), std::nullopt);
  EXPECT_EQ(Value(".gif", "Content Type"), std::nullopt);
  EXPECT_EQ(Value(".ogm", "Content Type"), "video/ogg");
  EXPECT_EQ(Value(".ogm"), std::nullopt);
  EXPECT_TRUE(tree_.KeyExists(".ogm"));

  Apply(Checked({".bmp"}));
  RestoreAssociations(tree_, kProgram, groups_);
  EXPECT_FALSE(tree_.KeyExists(".bmp"));
}

TEST_F(AssociationRulesTest, RowsOfOneGroupAreTakenAndGivenBackTogether) {
  const int jpg = Row(".jpg");
  const int jpeg = Row(".jpeg");
  // An entry holds the row that stands for the group, so .jpeg now belongs to the group of .jpg
  // and checking either takes both.
  groups_[static_cast<size_t>(jpeg)] = jpg;
  Owned(".jpg", "viewer.desktop");
  Owned(".jpeg", "viewer.desktop");

  Apply(Checked({".jpeg"}));
  EXPECT_EQ(Value(".jpg"), "Solvanta+");
  EXPECT_EQ(Value(".jpeg"), "Solvanta+");

  // With its own backup gone, .jpg can get its owner back only from the backup kept under .jpeg.
  tree_.DeleteValue(".jpg", "Backup type");  // only one row keeps the previous owner
  Apply(Checked({}));
  EXPECT_EQ(Value(".jpg"), "viewer.desktop");
  EXPECT_EQ(Value(".jpeg"), "viewer.desktop");
}

}  // namespace
}  // namespace solvanta

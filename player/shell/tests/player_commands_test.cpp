// The main window driven through fake engines: commands, letters, keys,
// menus, the status fields, Open and its variants, Settings, Help.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "player/disc/door_controller.h"
#include "player/disc/drive_source.h"
#include "player/playlist/playlist_dlg.h"
#include "player/shell/command_keys.h"
#include "player/shell/open_media_filters.h"
#include "player/shell/player_dlg.h"
#include "player/shell/tests/fake_engines.h"
#include "player/skin/skin_app_state.h"
#include "player/skin/skin_events.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

using testing::FakeEngineFactory;

// Points into the source tree, so tests use the real skins and help files. The closing slash
// matters because file names are appended directly.
const QString kProgramDir = QStringLiteral(SOLVANTA_SOURCE_DIR "/resources/");
// Clip positions and lengths are in 100 ns units, so one second is ten million of them.
constexpr qint64 kSecond = 10'000'000;

// Builds a shown main window for each test, with its settings file in a temporary folder and its
// engines, dialogs, URL handler and clock replaced by members a test can set or read. Status texts
// are brought up to date by a repaint or a posted status update, so tests trigger one of these
// before reading a field.
class PlayerCommandsTest : public ::testing::Test {
 protected:
  // The fakes and the clock go in before OnInitDialog, so whatever initialization uses is already
  // replaced. A failed ASSERT here also keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    store_ = std::make_unique<CSettingsStore>(dir_.filePath("settings.ini"));
    store_->WriteInt("bFirst", 1);
    dlg_ = std::make_unique<CPlayerDlg>(*store_, kProgramDir);
    dlg_->services.engines = &factory_;
    dlg_->services.openUrl = [this](const QUrl& url) {
      urls_ << url;
      return true;
    };
    // The lambdas read the members when called, so a test can change the chosen files or the typed
    // address between two commands.
    dlg_->services.chooseFiles = [this](QWidget*) { return chosen_; };
    dlg_->services.askUrl = [this](QWidget*) { return typedUrl_; };
    dlg_->services.showMessage = [this](QWidget*, const QString& text, const QString& caption) {
      messages_ << caption + ": " + text;
    };
    dlg_->SetApplicationState(&appState_);
    // Time stands still until a test changes now_, which makes the 5000 ms limit testable to the
    // millisecond.
    dlg_->SetClock([this] { return now_; });
    dlg_->OnInitDialog();
    dlg_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
  }
  // The window holds references to the store, the factory and the lambdas' members, so it goes
  // first, while they all still exist.
  void TearDown() override { dlg_.reset(); }

  // Posts the command and carries it out with the commands it posts.
  void Run(int command) {
    dlg_->PostCommand(command);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
  }
  // A path in pendingFile makes the Open command use it instead of asking chooseFiles.
  void OpenPath(const QString& path) {
    dlg_->pendingFile = path;
    Run(kCmdOpen);
  }
  QString Text(const char* name) const {
    for (const auto& text : dlg_->texts()) {
      if (text->controlName == QLatin1String(name)) return text->text();
    }
    // Differs from an empty text, so a test expecting "" also proves that the skin has the
    // control.
    return "<none>";
  }
  const CSkinButton* Button(const char* name) const {
    for (const auto& b : dlg_->buttons()) {
      if (b->controlName == QLatin1String(name)) return b.get();
    }
    return nullptr;
  }
  // Enabled states of Play, Pause, Stop, Jump back, Jump forward, Next, Previous.
  std::vector<bool> TransportEnabled() const {
    std::vector<bool> enabled;
    for (const char* name : {"ID_PLAYBACK_PLAY", "ID_PLAYBACK_PAUSE", "ID_PLAYBACK_STOP", "ID_JUMP_BACKWARD",
                             "ID_JUMP_FORWARD", "ID_PLAYBACK_NEXTCHAPTER", "ID_PLAYBACK_PREVIOUSCHAPTER"}) {
      const CSkinButton* button = Button(name);
      // A button missing from the skin counts as disabled, so an expectation of all true also
      // proves that the seven buttons exist.
      enabled.push_back(button != nullptr && button->isEnabled());
    }
    return enabled;
  }

  // Declared first so that the QApplication exists before any widget is built.
  QApplication& app_ = testing::EnsureQtApp();
  QTemporaryDir dir_;
  std::unique_ptr<CSettingsStore> store_;
  FakeEngineFactory factory_;
  CSkinApplicationState appState_;
  qint64 now_ = 0;
  QList<QUrl> urls_;
  // An empty list stands for a cancelled file chooser, and a typedUrl_ without a value for a
  // cancelled address prompt.
  QStringList chosen_;
  std::optional<QString> typedUrl_;
  QStringList messages_;
  std::unique_ptr<CPlayerDlg> dlg_;
};

// Pins the letter table for both kinds of media; 0 in a row means the letter has no command there.
// Letters are case-sensitive: 'x' plays, 'X' does nothing.
TEST(CommandKeysTest, LettersForEachKindOfMedia) {
  struct Row {
    char letter;
    int clip;
    int dvd;
  };
  const Row rows[] = {{'a', 40029, 40029}, {'b', 40008, 40008}, {'c', 40004, 40004}, {'d', 40063, 40063},
                      {'e', 40064, 0},     {'f', 40006, 40006}, {'g', 0, 40022},     {'h', 0, 40023},
                      {'i', 0, 0},         {'m', 40016, 40016}, {'n', 40036, 40036}, {'q', 40061, 40061},
                      {'r', 40007, 40007}, {'s', 40065, 0},     {'v', 40005, 40005}, {'w', 40062, 40062},
                      {'x', 40003, 40003}, {'z', 40009, 40009}, {'X', 0, 0},         {'1', 0, 0}};
  for (const Row& row : rows) {
    const QChar letter = QLatin1Char(row.letter);
    EXPECT_FALSE(CommandForLetter(letter, OpenMedia::kNothing).has_value()) << row.letter;
    const auto clip = CommandForLetter(letter, OpenMedia::kClip);
    const auto dvd = CommandForLetter(letter, OpenMedia::kDvd);
    EXPECT_EQ(clip ? clip->command : 0, row.clip) << row.letter;
    EXPECT_EQ(dvd ? dvd->command : 0, row.dvd) << row.letter;
    // Immediate commands are carried out during the key press instead of being posted. That holds
    // for 'm' and 'n' with a clip, and for no listed letter with a DVD.
    EXPECT_EQ(clip && clip->immediate, row.letter == 'm' || row.letter == 'n') << row.letter;
    EXPECT_FALSE(dvd && dvd->immediate) << row.letter;
  }
}

// Qt takes the patterns from the last parentheses and splits them at blanks, so a semicolon there
// would break the filter. The label before them may still show semicolons.
TEST(OpenMediaFiltersTest, EachFilterEndsInABlankSeparatedPatternList) {
  const QStringList filters = OpenMediaFileFilters();
  ASSERT_EQ(filters.size(), 8);
  EXPECT_TRUE(filters[0].startsWith("Media Files (all types) (*.ifo *.asf *.wma "));
  EXPECT_EQ(filters[1], "Video DVD (*.ifo) (*.ifo)");
  EXPECT_EQ(filters[2], "Windows Media Files (*.asf;*.wma;*.wmv) (*.asf *.wma *.wmv)");
  EXPECT_EQ(filters[7], "Any Files (*.*) (*)");
  for (const QString& filter : filters) {
    // Takes the text after the last opening parenthesis and drops the closing one, so the Windows
    // Media entry leaves "*.asf *.wma *.wmv".
    const QString patterns = filter.mid(filter.lastIndexOf(u'(') + 1).chopped(1);
    EXPECT_FALSE(patterns.contains(u';')) << filter.toStdString();
    for (const QString& pattern : patterns.split(u' ')) EXPECT_TRUE(pattern.startsWith(u'*')) << filter.toStdString();
  }
  // The label "Media Files (all types)" has no star, so the count covers the pattern list alone.
  // Adding or removing a file type changes it.
  EXPECT_EQ(filters[0].count(u'*'), 33);
}

TEST_F(PlayerCommandsTest, TypedLettersReachTheOpenEngine) {
  QTest::keyClicks(dlg_.get(), "xcv");  // nothing open: no engine, nothing happens
  QCoreApplication::sendPostedEvents();
  OpenPath("/clips/A.mpg");
  auto* clip = factory_.clip;
  ASSERT_NE(clip, nullptr);
  clip->calls.clear();
  QTest::keyClick(dlg_.get(), Qt::Key_M);  // carried out at once, before any posted event
  EXPECT_EQ(clip->calls, QStringList({"ToggleFullScreen"}));
  // 'g' is a DVD letter and 'X' is not bound, so neither leaves a call. 'e' goes backward at the
  // default slow rate of 0.5, passed to a clip as a negative number.
  QTest::keyClicks(dlg_.get(), "xcesgX");
  dlg_->HandleChar(u'a');  // typed in the video window
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(clip->calls, QStringList({"ToggleFullScreen", "Play", "Pause", "FastBackward(-0.5)", "Step(-1)",
                                      "Step(1)"}));
  // The engine is deleted here, so the clip pointer must not be used from this point on.
  QTest::keyClick(dlg_.get(), Qt::Key_Space);  // space closes, the playlist stays
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(dlg_->clipEngine(), nullptr);

  OpenPath("/media/dvd/VIDEO_TS/VIDEO_TS.IFO");
  auto* dvd = factory_.dvd;
  ASSERT_NE(dvd, nullptr);
  dvd->calls.clear();
  // 'e' has no DVD command and leaves no call. 'm' is posted like the others here, so the
  // full-screen call stays last, in typing order.
  QTest::keyClicks(dlg_.get(), "gheam");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(dvd->calls, QStringList({"SaveBookmark", "RestoreBookmark", "StepForward", "ToggleFullScreen"}));
}

// Releases are sent without a press, so the log holds key-up calls alone. F1 is missing from the
// expected list because the window does not pass it on.
TEST_F(PlayerCommandsTest, KeyUpsGoToTheEngine) {
  OpenPath("/clips/A.mpg");
  auto* clip = factory_.clip;
  clip->calls.clear();
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Left, Qt::Key_Down, Qt::Key_F1}) {
    QTest::keyRelease(dlg_.get(), key);
  }
  EXPECT_EQ(clip->calls, QStringList({QString("KeyUp(%1)").arg(Qt::Key_Escape), QString("KeyUp(%1)").arg(Qt::Key_Return),
                                      QString("KeyUp(%1)").arg(Qt::Key_Left), QString("KeyUp(%1)").arg(Qt::Key_Down)}));
  EXPECT_TRUE(dlg_->isVisible());
}

// Runs each command number on one open clip and compares the single call it should cause. Clips
// take backward speeds and skips as negative numbers, so a setting of 4 arrives as -4.
TEST_F(PlayerCommandsTest, CommandsReachTheClipEngineWithTheSettings) {
  // The values differ from each other, so a command that reads the wrong setting fails the test.
  dlg_->settings.fastForward = 3;
  dlg_->settings.fastBackward = 4;
  dlg_->settings.skipForward = 30;
  dlg_->settings.skipBackward = 15;
  dlg_->settings.slowForward = 0.25f;
  dlg_->settings.slowBackward = 0.75f;
  OpenPath("/clips/A.mpg");
  auto* clip = factory_.clip;
  // A null call means the clip engine must not be touched, as for DVD-only commands such as 40022
  // or an unknown number such as 12345.
  const std::pair<int, const char*> cases[] = {
      {40003, "Play"},          {40004, "Pause"},          {40005, "Stop"},
      {40006, "FastForward(3)"}, {40007, "FastBackward(-4)"}, {40016, "ToggleFullScreen"},
      {40029, "Step(1)"},       {40036, "SetVideoSize(1,1)"}, {40037, "SetVideoSize(1,2)"},
      {40039, "SetVideoSize(2,1)"}, {40044, "ToggleMute"}, {40048, "ToggleRepeat"},
      {40052, "VolumeUp"},      {40053, "VolumeDown"},     {40058, "SetChannel(1)"},
      {40059, "SetChannel(-1)"}, {40060, "SetChannel(0)"}, {40061, "Skip(30)"},
      {40062, "Skip(-15)"},     {40063, "FastForward(0.25)"}, {40064, "FastBackward(-0.75)"},
      {40065, "Step(-1)"},      {40066, "Capture"},        {40067, "OpenCapture"},
      {40010, nullptr},         {40015, nullptr},          {40022, nullptr},
      {40054, nullptr},         {9, nullptr},              {12345, nullptr},
  };
  for (const auto& [command, call] : cases) {
    // Clearing before each command keeps one row's call from satisfying or spoiling the next.
    clip->calls.clear();
    Run(command);
    EXPECT_EQ(clip->calls, call ? QStringList({call}) : QStringList()) << command;
  }
}

// The DVD engine has a separate backward scan and takes a positive rate, so a setting of 4 arrives
// as ScanBackward(4), where a clip gets -4. Skipping back still uses a negative number, here the
// default of 10 seconds.
TEST_F(PlayerCommandsTest, CommandsReachTheDvdEngine) {
  dlg_->settings.fastBackward = 4;
  dlg_->settings.slowBackward = 0.75f;
  OpenPath("/media/dvd/VIDEO_TS/VIDEO_TS.IFO");
  auto* dvd = factory_.dvd;
  ASSERT_NE(dvd, nullptr);
  const std::pair<int, const char*> cases[] = {
      {40003, "Play"},         {40007, "ScanBackward(4)"}, {40008, "NextChapter"},
      {40009, "PreviousChapter"}, {40010, "RootMenu"},     {40011, "TitleMenu"},
      {40012, "RunDialog(40012)"}, {40025, "RunDialog(40025)"}, {40033, "RunDialog(40033)"},
      {40054, "OverlayBrightness"}, {40062, "Skip(-10)"},  {40064, "ScanBackward(0.75)"},
      {40065, nullptr},        {40066, nullptr},           {40048, nullptr},
  };
  for (const auto& [command, call] : cases) {
    dvd->calls.clear();
    Run(command);
    EXPECT_EQ(dvd->calls, call ? QStringList({call}) : QStringList()) << command;
  }
  // Closed captions: each press asks the engine to turn its own flag over,
  // whatever the video window's menu did meanwhile.
  dvd->calls.clear();
  Run(kCmdClosedCaption);
  EXPECT_TRUE(dvd->captions);
  dvd->captions = false;  // switched off from the video window's menu
  Run(kCmdClosedCaption);
  EXPECT_TRUE(dvd->captions);
  EXPECT_EQ(dvd->calls, QStringList({"ToggleClosedCaptions", "ToggleClosedCaptions"}));
  // The parental level only while stopped.
  dvd->calls.clear();
  // The fake starts in state 4, playing, so the command is refused with a message.
  Run(kCmdParentalLevel);
  EXPECT_EQ(messages_, QStringList({"Error: Can't change parental control level during playback. "
                                    "Please stop (twice) first."}));
  // State 2 is shown as STOP. The log was not cleared after the refusal, so the single entry
  // expected below also proves that the refused command never reached the engine.
  dvd->state = 2;
  Run(kCmdParentalLevel);
  EXPECT_EQ(dvd->calls, QStringList({"RunDialog(40014)"}));
}

// Runs commands of several kinds with no engine open; each must pass without effect, leaving the
// idle texts and all seven transport buttons disabled.
TEST_F(PlayerCommandsTest, NothingOpenShowsNoFileAndCommandsDoNothing) {
  for (int command : {40003, 40004, 40005, 40006, 40008, 40015, 40029, 40047, 40061, 40066, 1051}) Run(command);
  dlg_->repaint();
  EXPECT_EQ(Text("ID_SONG_NAME"), "");
  EXPECT_EQ(Text("ID_PLAYBACK_STATUS"), "NO FILE");
  EXPECT_EQ(Text("ID_PLAYBACK_TIME"), "TIME: 00:00:00 / 00:00:00");
  EXPECT_EQ(TransportEnabled(), std::vector<bool>(7, false));
}

TEST_F(PlayerCommandsTest, OpenedClipShowsItsStatusAndButtons) {
  // Set before the opening, because nextClip is handed over to the window during it.
  factory_.nextClip->stopValue = 3723 * kSecond;
  factory_.nextClip->positionValue = 65 * kSecond;
  OpenPath("/Clips/Holiday Clip.MPG");
  auto* clip = factory_.clip;
  ASSERT_NE(clip, nullptr);
  // The volume is passed on after the opening succeeds, as a fraction: the default setting arrives
  // as 1.
  EXPECT_EQ(clip->calls, QStringList({"Open(/Clips/Holiday Clip.MPG)", "SetVolume(1)"}));
  dlg_->PostUpdateStatus();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Text("ID_SONG_NAME"), "Holiday Clip.MPG");
  EXPECT_EQ(Text("ID_PLAYBACK_STATUS"), "PLAY");
  EXPECT_EQ(Text("ID_PLAYBACK_TIME"), "TIME: 00:01:05 / 01:02:03");
  // 65 of 3723 seconds on a scale of 600 is 10.47, cut down to 10.
  EXPECT_EQ(dlg_->GetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION"), 10);
  EXPECT_EQ(TransportEnabled(), std::vector<bool>(7, true));
  // Exactly half the length, so the trackbar lands on 300 of 600.
  clip->positionValue = 3723 * kSecond / 2;
  clip->stateValue = ClipEngine::kPaused;
  dlg_->PostUpdateStatus();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Text("ID_PLAYBACK_STATUS"), "PAUSE");
  EXPECT_EQ(dlg_->GetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION"), 300);
  Run(kCmdToggleLoop);
  dlg_->repaint();
  EXPECT_EQ(Text("ID_LOOP_STATUS"), "LOOP");

  // A click beside the trackbar's thumb: the next refresh leaves it alone.
  clip->positionValue = 0;
  dlg_->SetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION", 450);
  // The flag holds for one refresh. RefreshStatus clears it and leaves the thumb at 450, and the
  // next refresh moves the thumb to the clip's position, 0.
  appState_.skipNextStatusRefresh = 1;
  dlg_->RefreshStatus();
  EXPECT_EQ(dlg_->GetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION"), 450);
  EXPECT_EQ(appState_.skipNextStatusRefresh, 0);
  dlg_->RefreshStatus();
  EXPECT_EQ(dlg_->GetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION"), 0);

  Run(kCmdClose);
  EXPECT_EQ(dlg_->clipEngine(), nullptr);
  dlg_->repaint();
  EXPECT_EQ(Text("ID_PLAYBACK_STATUS"), "NO FILE");
  EXPECT_EQ(TransportEnabled(), std::vector<bool>(7, false));
}

// A still image has nothing to play, pause or seek, but the playlist can move on from it, so the
// last two buttons stay enabled. The time field shows the picture's size instead.
TEST_F(PlayerCommandsTest, StillImageKeepsOnlyNextAndPrevious) {
  factory_.nextClip->still = true;
  factory_.nextClip->width = 640;
  factory_.nextClip->height = 480;
  OpenPath("/pics/Cat.JPG");
  EXPECT_EQ(TransportEnabled(), (std::vector<bool>{false, false, false, false, false, true, true}));
  dlg_->repaint();
  EXPECT_EQ(Text("ID_PLAYBACK_STATUS"), "DISPLAY");
  EXPECT_EQ(Text("ID_PLAYBACK_TIME"), "ORIGINAL SIZE: 640 * 480");
}

// A working clip is opened first, so the test shows that the failed opening removes the old engine
// as well and does not keep the new one. factory_.clip must not be read afterwards, since that
// engine is deleted.
TEST_F(PlayerCommandsTest, FailedOpenLeavesNothingOpenAndSetsNoVolume) {
  OpenPath("/clips/Good.mpg");
  factory_.nextClip = std::make_unique<testing::FakeClipEngine>();
  factory_.nextClip->openResult = false;
  OpenPath("/clips/Broken.mpg");
  EXPECT_EQ(dlg_->clipEngine(), nullptr);
  EXPECT_EQ(TransportEnabled(), std::vector<bool>(7, false));
  dlg_->repaint();
  EXPECT_EQ(Text("ID_PLAYBACK_STATUS"), "NO FILE");
}

// Opens a disc by an .ifo path in mixed case and follows it through opening, status texts, the
// refusal notice and seeking.
TEST_F(PlayerCommandsTest, DvdOpensPlaysWithSubpicturesAndShowsTitleAndRefusals) {
  dlg_->settings.volume = 40;
  factory_.nextDvd->total = 600;
  factory_.nextDvd->current = 300;
  factory_.nextDvd->titleValue = 3;
  factory_.nextDvd->chapterValue = 7;
  OpenPath("/media/Disc/VIDEO_TS/Video_ts.Ifo");
  auto* dvd = factory_.dvd;
  ASSERT_NE(dvd, nullptr);
  // Playback starts before the subpicture stream is chosen, and the volume of 40 comes last, as
  // the fraction 0.4.
  EXPECT_EQ(dvd->calls, QStringList({"Open(/media/Disc/VIDEO_TS/Video_ts.Ifo)", "Play", "ShowSubpictureStream(0)",
                                     "SetVolume(0.4)"}));
  // No clip engine was even created: the .Ifo ending alone chose the DVD engine, whatever its
  // case.
  EXPECT_EQ(factory_.clip, nullptr);
  dlg_->repaint();
  // The title is padded to three columns, which leaves two blanks between "3" and "CHAPTER".
  EXPECT_EQ(Text("ID_SONG_NAME"), "/media/Disc/              TITLE: 3  CHAPTER: 7");
  EXPECT_EQ(Text("ID_PLAYBACK_STATUS"), "PLAY");
  EXPECT_EQ(dlg_->GetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION"), 300);

  now_ = 100'000;
  dlg_->OnOperationProhibited();
  dlg_->repaint();
  EXPECT_TRUE(Text("ID_SONG_NAME").endsWith("CHAPTER: 7  PROHIBITED"));
  // The limit is inclusive: stamped at 100000, the notice still shows at 105000 and is gone at
  // 105001.
  now_ += 5000;
  dlg_->repaint();
  EXPECT_TRUE(Text("ID_SONG_NAME").endsWith("PROHIBITED"));
  now_ += 1;
  dlg_->repaint();
  EXPECT_EQ(Text("ID_SONG_NAME"), "/media/Disc/              TITLE: 3  CHAPTER: 7");

  // The position trackbar plays the disc from that share of its length.
  dlg_->SetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION", 150);
  dvd->calls.clear();
  dlg_->OnSkinTrackbar("IDC_SLIDER1_PLAYBACK_POSITION", 0, 150);
  // 150 of 600 on the trackbar is a quarter of the 600-second disc, so 150 seconds, or 0:02:30.
  EXPECT_EQ(dvd->calls, QStringList({"PlayAtTime(0,2,30,0)"}));
}

// At time 0 a stamp that defaulted to 0 would still be within its 5000 ms, so the notice would
// show. The absent stamp prevents that.
TEST_F(PlayerCommandsTest, ProhibitedNeverShowsBeforeARefusal) {
  OpenPath("/media/Disc/VIDEO_TS/VIDEO_TS.IFO");
  now_ = 0;  // right after start
  dlg_->repaint();
  EXPECT_FALSE(Text("ID_SONG_NAME").contains("PROHIBITED"));
}

// The trackbar value is a share of the clip's length: 150 of 600 on a 600-second clip seeks to 150
// seconds, in 100 ns units. The volume bar runs to 100, so 25 becomes 0.25 and is also kept in the
// settings.
TEST_F(PlayerCommandsTest, TrackbarsSeekAndSetTheVolume) {
  factory_.nextClip->stopValue = 600 * kSecond;
  OpenPath("/clips/A.mpg");
  auto* clip = factory_.clip;
  clip->calls.clear();
  dlg_->SetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION", 150);
  dlg_->OnSkinTrackbar("IDC_SLIDER1_PLAYBACK_POSITION", 0, 150);
  dlg_->SetTrackbarPos("IDC_SLIDER1_VOLUME", 25);
  dlg_->OnSkinTrackbar("IDC_SLIDER1_VOLUME", 0, 25);
  EXPECT_EQ(clip->calls, QStringList({QString("SeekTo(%1)").arg(150 * kSecond), "SetVolume(0.25)"}));
  EXPECT_EQ(dlg_->settings.volume, 25);
  clip->stopValue = 0;  // nothing to seek in: back to the start
  dlg_->SetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION", 200);
  dlg_->OnSkinTrackbar("IDC_SLIDER1_PLAYBACK_POSITION", 0, 200);
  EXPECT_EQ(dlg_->GetTrackbarPos("IDC_SLIDER1_PLAYBACK_POSITION"), 0);
}

TEST_F(PlayerCommandsTest, ChooserFilesBecomeThePlaylistAndTheFirstOpensInItsCase) {
  // An old entry is put in first to show that the chosen files replace the playlist instead of
  // being added to it.
  dlg_->playlist.Replace(QStringList({"/old.mpg"}));
  chosen_ = QStringList({"/Music/A.MP3", "/Music/b.mp3", "/Music/C.mp3"});
  Run(kCmdOpen);
  EXPECT_EQ(dlg_->playlist.entries(), chosen_);
  EXPECT_EQ(dlg_->playlist.playlistIndex(), 0);
  ASSERT_NE(factory_.clip, nullptr);
  EXPECT_EQ(factory_.clip->path(), "/Music/A.MP3");

  chosen_.clear();  // cancelled: nothing changes
  Run(kCmdOpen);
  EXPECT_NE(dlg_->clipEngine(), nullptr);
  EXPECT_EQ(dlg_->playlist.count(), 3);

  const QString longPath = "/" + QString(600, u'd') + "/Clip.mpg";  // beyond any old path limit
  factory_.nextClip = std::make_unique<testing::FakeClipEngine>();
  // The directory name alone has 600 characters, and the path must reach the engine uncut.
  OpenPath(longPath);
  EXPECT_EQ(factory_.clip->path(), longPath);
}

// An address of blanks counts as empty, so the two playlist entries stay. A real address replaces
// the playlist with itself and keeps its capitals, since case can matter in a URL path.
TEST_F(PlayerCommandsTest, OpenLocationOpensTheAddressAsTypedAndIgnoresAnEmptyOne) {
  dlg_->playlist.Replace(QStringList({"/a.mpg", "/b.mpg"}));
  typedUrl_ = QString("   ");
  Run(kCmdOpenLocation);
  EXPECT_EQ(dlg_->playlist.count(), 2);
  typedUrl_.reset();  // cancelled
  Run(kCmdOpenLocation);
  EXPECT_EQ(dlg_->playlist.count(), 2);
  typedUrl_ = QString("http://Example.com/Music/Song.MP3");
  Run(kCmdOpenLocation);
  EXPECT_EQ(dlg_->playlist.entries(), QStringList({"http://Example.com/Music/Song.MP3"}));
  ASSERT_NE(factory_.clip, nullptr);
  EXPECT_EQ(factory_.clip->path(), "http://Example.com/Music/Song.MP3");
}

// An engine may run an event loop inside Open, so a close or another opening can arrive while its
// own code is on the stack. Deleting it then would leave that call running on a dead object, so
// the window must put the work off until Open returns.
TEST_F(PlayerCommandsTest, NothingClosesAnEngineInsideItsOwnCall) {
  auto* first = factory_.nextClip.get();
  // Copied now, because the flag must be read after the engine holding the original is deleted.
  const std::shared_ptr<bool> alive = first->alive;
  first->duringOpen = [&] {
    // A second launch and a close arrive while the engine waits.
    dlg_->OnOpenAtom("/clips/Second.mpg");
    dlg_->PostCommand(kCmdClose);
    // Delivers the posted events while Open is still running, which is the moment under test.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(*alive);
    EXPECT_EQ(dlg_->clipEngine(), first);
  };
  OpenPath("/clips/First.mpg");
  // The postponed work may post more events, so several rounds are run. The second clip gets a
  // fresh fake without duringOpen, so the scene does not repeat itself.
  for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(*alive);
  ASSERT_NE(dlg_->clipEngine(), nullptr);
  // The second file ends up open although the close was posted after it, so the close must not
  // take the newly opened clip away.
  EXPECT_EQ(dlg_->clipEngine()->path(), "/clips/Second.mpg");
  EXPECT_EQ(dlg_->playlist.entries(), QStringList({"/clips/Second.mpg"}));
}

TEST_F(PlayerCommandsTest, FullScreenPreferenceOfANewClip) {
  OpenPath("/a.mpg");
  factory_.clip->fullScreen = true;  // the user went full screen
  factory_.nextClip = std::make_unique<testing::FakeClipEngine>();
  OpenPath("/b.mpg");  // closing the first copies its state
  EXPECT_EQ(dlg_->settings.fullScreenOnPlay, 1);
  factory_.nextClip = std::make_unique<testing::FakeClipEngine>();
  store_->WriteInt("g_bFullscreen", 1);
  OpenPath("/c.mpg");
  // The first clip opens with the default of false, and the second takes over the state of the
  // clip it replaced. The second fake itself reports no full screen, so the third true comes from
  // the stored value.
  EXPECT_EQ(factory_.clipFullScreen, (std::vector<bool>{false, true, true}));
}

// The callback edits the data in both runs, so the first one, answered with Cancel, checks that
// the edits reach neither the settings nor the store.
TEST_F(PlayerCommandsTest, SettingsOkWritesAllValuesAndCancelWritesNothing) {
  store_->WriteInt("g_bFullscreen", 1);
  dlg_->settings.autoStart = 1;
  SettingsDialogData seen;
  // Captured by reference, so changing it later turns the same callback from Cancel into OK.
  bool accept = false;
  dlg_->services.runSettings = [&](SettingsDialogData& data, QWidget*) {
    seen = data;
    data.skipForward = 45;
    data.fastBackward = 3;
    data.slowForward = 0.123456f;
    data.fullScreenOnPlay = 0;
    return accept;
  };
  Run(kCmdSettings);
  EXPECT_EQ(seen.fullScreenOnPlay, 1);  // from the store
  EXPECT_EQ(seen.autoStart, 1);
  EXPECT_EQ(seen.skipForward, 20);
  EXPECT_EQ(dlg_->settings.skipForward, 20);
  // The fallback of -1 comes back only when the key is absent, so nothing has been written yet.
  EXPECT_EQ(store_->ReadInt("SkipForward", -1), -1);

  accept = true;
  Run(kCmdSettings);
  EXPECT_EQ(dlg_->settings.skipForward, 45);
  EXPECT_EQ(dlg_->settings.fullScreenOnPlay, 0);
  EXPECT_EQ(store_->ReadInt("g_bFullscreen", -1), 0);
  // autoStart was changed only in memory and was not edited in the dialog; OK still writes it,
  // because it stores every value and not just the changed ones.
  EXPECT_EQ(store_->ReadInt("AutoStart", -1), 1);
  EXPECT_EQ(store_->ReadInt("SkipForward", -1), 45);
  EXPECT_EQ(store_->ReadInt("SkipBackward", -1), 10);
  EXPECT_EQ(store_->ReadInt("FastForward", -1), 2);
  EXPECT_EQ(store_->ReadInt("FastBackward", -1), 3);
  // Slow speeds are stored as text: 0.123456 is shortened to "0.123", while the default stays
  // "0.5" without padding zeros.
  EXPECT_EQ(store_->ReadString("SlowlyForward", ""), "0.123");
  EXPECT_EQ(store_->ReadString("SlowlyBackward", ""), "0.5");
}

TEST_F(PlayerCommandsTest, HelpAndHomepageGoToTheUrlHandler) {
  Run(kCmdHelp);
  Run(kCmdHomepage);
  ASSERT_EQ(urls_.size(), 2);
  EXPECT_TRUE(urls_[0].isLocalFile());
  EXPECT_EQ(urls_[0].toLocalFile(), kProgramDir + "help/Overview.htm");
  // Also guards the resources folder: the help page must exist under exactly this name.
  EXPECT_TRUE(QFileInfo::exists(urls_[0].toLocalFile()));
  EXPECT_EQ(urls_[1].scheme(), "https");
}

// The three rounds are nothing open, a clip open and a DVD open. This fixture installs no drives,
// so the drive entries that otherwise follow "Open Location" are absent.
TEST_F(PlayerCommandsTest, OpenMenuIsTheSameInEverySituation) {
  const QStringList expected = {"Open Media Files", "Open Location", "Open Playlist", "-", "Settings", "Load Skin",
                                "-", "Homepage", "-", "Help", "&About", "E&xit"};
  const QStringList withIcons = {"Open Media Files", "Open Playlist", "Settings", "Help"};
  for (int situation = 0; situation < 3; ++situation) {
    if (situation == 1) OpenPath("/a.mpg");
    if (situation == 2) OpenPath("/d/VIDEO_TS/VIDEO_TS.IFO");
    const auto menu = dlg_->BuildOpenMenu();
    QStringList items;
    for (QAction* action : menu->actions()) {
      items << (action->isSeparator() ? QString("-") : action->text());
      EXPECT_FALSE(action->isChecked()) << situation;
      EXPECT_TRUE(action->isEnabled()) << situation;
      // Checks both directions: listed items must have an icon, and all others, separators
      // included, must have none.
      EXPECT_EQ(!action->icon().isNull(), withIcons.contains(action->text())) << action->text().toStdString();
    }
    EXPECT_EQ(items, expected) << situation;
  }
}

// Each step opens a new engine, so the path is read through factory_.clip again and no pointer is
// kept between steps.
TEST_F(PlayerCommandsTest, NextAndPreviousWalkThePlaylist) {
  chosen_ = QStringList({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
  Run(kCmdOpen);
  Run(kCmdNext);
  EXPECT_EQ(factory_.clip->path(), "/m/2.mp3");
  Run(kCmdNext);
  Run(kCmdNext);  // the end without loop: the last stays open
  EXPECT_EQ(factory_.clip->path(), "/m/3.mp3");
  Run(kCmdPrevious);
  EXPECT_EQ(factory_.clip->path(), "/m/2.mp3");
  // From the second entry with loop on, the first Next goes to the third and the other wraps round
  // to the first.
  Run(kCmdToggleLoop);
  Run(kCmdNext);
  Run(kCmdNext);  // with loop: round to the first
  EXPECT_EQ(factory_.clip->path(), "/m/1.mp3");
  EXPECT_EQ(dlg_->playlist.count(), 3);
}

// The list names its files without a folder, so the entries must be resolved against the folder of
// the list itself. The upper-case ending shows that the file type is recognized in any case.
TEST_F(PlayerCommandsTest, PlaylistFileOpensItsEntries) {
  QFile list(dir_.filePath("Mix.M3U"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  for (const char* name : {"One.mp3", "Two.mp3"}) {
    QFile media(dir_.filePath(name));
    ASSERT_TRUE(media.open(QIODevice::WriteOnly));
    list.write(QByteArray(name) + "\n");
  }
  // Closing writes out the buffered lines; without it the window could read an empty or partial
  // list.
  list.close();
  OpenPath(list.fileName());
  EXPECT_EQ(dlg_->playlist.entries(), QStringList({dir_.filePath("One.mp3"), dir_.filePath("Two.mp3")}));
  ASSERT_NE(factory_.clip, nullptr);
  EXPECT_EQ(factory_.clip->path(), dir_.filePath("One.mp3"));
  OpenPath(dir_.filePath("missing.m3u"));  // unreadable: a message, the list stays
  // Exactly one message in total also shows that the readable list opened without any.
  EXPECT_EQ(messages_.size(), 1);
  EXPECT_EQ(dlg_->playlist.count(), 2);
}

// The playlist window already exists after initialization but stays hidden until the command shows
// it.
TEST_F(PlayerCommandsTest, OpenPlaylistShowsTheDialog) {
  ASSERT_NE(dlg_->playlistDialog(), nullptr);
  EXPECT_FALSE(dlg_->playlistDialog()->isVisible());
  Run(kCmdOpenPlaylist);
  EXPECT_TRUE(dlg_->playlistDialog()->isVisible());
}

// Adds two folders that act as disc drives and a door controller that records its commands, so
// drive menus and auto-start can be tested without hardware.
class PlayerDrivesTest : public PlayerCommandsTest {
 protected:
  void SetUp() override {
    // The base comes first because it creates the window and the temporary folder used below.
    PlayerCommandsTest::SetUp();
    for (const char* drive : {"drive0", "drive1"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(drive));
    auto door = std::make_unique<RecordingDoorController>();
    // Taken before ownership moves into the window's DiscControl. The pointer stays good until
    // TearDown deletes the window.
    door_ = door.get();
    dlg_->SetDiscControl(std::make_unique<DiscControl>(
        *dlg_, std::make_unique<FolderDriveSource>(std::vector<QString>{Drive(0), Drive(1)}), std::move(door)));
  }
  QString Drive(int k) const { return dir_.filePath(QStringLiteral("drive%1").arg(k)); }
  RecordingDoorController* door_ = nullptr;
};

TEST_F(PlayerDrivesTest, DrivesInTheOpenAndEjectMenus) {
  const auto menu = dlg_->BuildOpenMenu();
  const QList<QAction*> items = menu->actions();
  ASSERT_GE(items.size(), 4);
  for (int k = 0; k < 2; ++k) {
    QAction* item = items[2 + k];  // after "Open Location"
    // The command number carries the drive: 46400 plus its index opens it.
    EXPECT_EQ(item->data().toInt(), 46400 + k);
    EXPECT_TRUE(item->text().startsWith("Open [" + Drive(k))) << item->text().toStdString();
    EXPECT_FALSE(item->icon().isNull());
  }
  // Two entries come before the drives, so with two drives this one moves to index 4.
  EXPECT_EQ(items[4]->text(), "Open Playlist");

  const auto eject = dlg_->BuildEjectMenu();
  ASSERT_NE(eject, nullptr);
  ASSERT_EQ(eject->actions().size(), 2);
  EXPECT_TRUE(eject->actions()[1]->text().startsWith("[" + Drive(1)));
  // Eject commands count from 46500 in the same way, so the second drive has 46501.
  EXPECT_EQ(eject->actions()[1]->data().toInt(), 46501);
  Run(46501);
  EXPECT_FALSE(door_->commands.isEmpty());
}

// With one drive there is nothing to choose, so no menu is built and a left click works the door
// directly.
TEST_F(PlayerCommandsTest, EjectButtonWithOneDriveTogglesItsDoorAtOnce) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("only"));
  auto door = std::make_unique<RecordingDoorController>();
  RecordingDoorController* doorLog = door.get();
  dlg_->SetDiscControl(std::make_unique<DiscControl>(
      *dlg_, std::make_unique<FolderDriveSource>(std::vector<QString>{dir_.filePath("only")}), std::move(door)));
  EXPECT_EQ(dlg_->BuildEjectMenu(), nullptr);  // one drive needs no menu
  // postEvent takes ownership of the event, which is why it is created with new and not deleted
  // here.
  QCoreApplication::postEvent(dlg_.get(), new CPopupScreenPointEvent(Qt::LeftButton, QPoint(10, 10)));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(doorLog->commands.isEmpty());
}

// Goes through the conditions in turn: setting off, setting on with a clip open, setting on with
// nothing open. Only the last may open the disc. The timer's handler is called directly, so the
// test does not wait for the interval.
TEST_F(PlayerDrivesTest, AutoStartOpensANewDiscOnlyWhileNothingIsOpen) {
  // Only the second folder gets a disc, so the scan must get past the empty first drive to find
  // it.
  ASSERT_TRUE(QDir(Drive(1)).mkpath("VIDEO_TS"));
  QFile ifo(Drive(1) + "/VIDEO_TS/VIDEO_TS.IFO");
  ASSERT_TRUE(ifo.open(QIODevice::WriteOnly));
  ifo.close();
  dlg_->OnAutoStartTimer();  // auto-start off
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(factory_.dvd, nullptr);

  OpenPath("/clips/a.mpg");
  dlg_->settings.autoStart = 1;
  dlg_->OnAutoStartTimer();  // something open: no scan
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(factory_.dvd, nullptr);

  Run(kCmdClose);
  dlg_->OnAutoStartTimer();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  ASSERT_NE(factory_.dvd, nullptr);
  // value(0) gives an empty string when the log is empty, so a missing call fails the comparison
  // instead of indexing out of range.
  EXPECT_EQ(factory_.dvd->calls.value(0), "Open(" + Drive(1) + "/VIDEO_TS/VIDEO_TS.IFO)");
}

TEST_F(PlayerCommandsTest, AutoStartTimerAndToggle) {
  // The timer runs although auto-start is still off: the setting is checked at each tick, so
  // toggling it needs no change to the timer.
  EXPECT_TRUE(dlg_->autoStartTimer().isActive());
  EXPECT_EQ(dlg_->autoStartTimer().interval(), 3000);
  Run(kCmdToggleAutoStart);
  EXPECT_EQ(dlg_->settings.autoStart, 1);
  Run(kCmdToggleAutoStart);
  EXPECT_EQ(dlg_->settings.autoStart, 0);
  EXPECT_EQ(store_->ReadInt("AutoStart", -1), -1);  // toggling is not stored
}

}  // namespace
}  // namespace solvanta

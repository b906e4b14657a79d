/*
 * Checks the karaoke and parental dialogs together with the plain functions behind them. On the
 * karaoke side, boxes become a mode word, and the mode word with a channel count becomes a matrix
 * of gains, one row per output. Separate functions decide whether a dialog may open and give the
 * message to show if not. The dialog tests then confirm that the widgets start from the value
 * passed in and report the user's change.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "player/dvd/dialogs/karaoke_dialog.h"
#include "player/dvd/dialogs/parental_dialog.h"
#include "player/testsupport/qt_test_app.h"

namespace solvanta {
namespace {

TEST(KaraokeMix, EachBoxMixesTheChannelItNames) {
  EXPECT_EQ(KaraokeMixMode(false, false, false), 0u);
  EXPECT_EQ(KaraokeMixMode(true, false, false), 0x0404u);
  EXPECT_EQ(KaraokeMixMode(false, true, false), 0x0808u);
  EXPECT_EQ(KaraokeMixMode(false, false, true), 0x1010u);
  EXPECT_EQ(KaraokeMixMode(true, true, true), 0x1C1Cu);
  // Low byte: to the left output, high byte: to the right one, bit n = channel n.
  for (int channel = 2; channel <= 4; ++channel) {
    // For channel 2 the bit is 1 << 2 = 4 in both bytes, giving 0x0404, so the channel is heard
    // equally on both outputs.
    EXPECT_EQ(KaraokeMixBits(channel) & 0xFF, 1u << channel);
    EXPECT_EQ(KaraokeMixBits(channel) >> 8, 1u << channel);
  }
}

TEST(KaraokeMix, MatrixMixesExactlyTheNamedChannels) {
  // Five channels: front pair, then karaoke channels 2, 3, 4.
  const auto none = KaraokeMixMatrix(0, 5);
  EXPECT_EQ(none[0], (std::vector<float>{1, 0, 0, 0, 0}));
  EXPECT_EQ(none[1], (std::vector<float>{0, 1, 0, 0, 0}));

  const auto second = KaraokeMixMatrix(KaraokeMixMode(true, false, false), 5);
  // Gains are shared equally among an output's sources so that their sum stays at 1. One added
  // channel gives 1/2 each.
  EXPECT_EQ(second[0], (std::vector<float>{0.5f, 0, 0.5f, 0, 0}));
  EXPECT_EQ(second[1], (std::vector<float>{0, 0.5f, 0.5f, 0, 0}));

  const auto fourth = KaraokeMixMatrix(KaraokeMixMode(false, false, true), 5);
  EXPECT_EQ(fourth[0], (std::vector<float>{0.5f, 0, 0, 0, 0.5f}));

  const auto all = KaraokeMixMatrix(KaraokeMixMode(true, true, true), 5);
  for (const auto& row : all) {
    float sum = 0;
    for (float g : row) sum += g;
    EXPECT_FLOAT_EQ(sum, 1.0f);
  }
  // With all boxes ticked the left output has four sources, channel 0 and channels 2 to 4, so each
  // gets 1/4.
  EXPECT_FLOAT_EQ(all[0][3], 0.25f);

  // A stream with fewer channels than the mode names mixes what it has.
  const auto three = KaraokeMixMatrix(KaraokeMixMode(true, true, true), 3);
  ASSERT_EQ(three[0].size(), 3u);
  EXPECT_EQ(three[0], (std::vector<float>{0.5f, 0, 0.5f}));
  // With no channels the rows are still there but empty, so indexing the first one holds.
  EXPECT_EQ(KaraokeMixMatrix(kMixChannel2, 0)[0].size(), 0u);
}

TEST(KaraokeMix, WhyTheDialogCannotOpen) {
  dvd::AudioAttributes plain;
  dvd::AudioAttributes karaoke;
  karaoke.applicationMode = 1;
  const dvd::KaraokeAttributes data;
  // The stream's attributes are checked before the karaoke data, so having the data does not hide
  // their absence.
  EXPECT_EQ(KaraokeUnavailable(nullptr, &data)->text, "GetAudioAttributes Failed");
  EXPECT_EQ(KaraokeUnavailable(&plain, &data)->text, "There is no karaoke data in this audio stream");
  EXPECT_EQ(KaraokeUnavailable(&karaoke, nullptr)->text, "GetKaraokeAttributes Failed");
  EXPECT_EQ(KaraokeUnavailable(&karaoke, nullptr)->caption, "Error!");
  EXPECT_FALSE(KaraokeUnavailable(&karaoke, &data).has_value());
}

TEST(KaraokeDialog, BoxesNamedByTheirChannelsContentsAndReturningTheMode) {
  testing::EnsureQtApp();
  dvd::KaraokeAttributes k;
  k.channelContents[1] = 0x02;  // never shown: only channels 2 to 4 have boxes
  k.channelContents[2] = 0x41;
  k.channelContents[3] = 0;
  k.channelContents[4] = 0x80;
  // The starting mode ticks the matching box: kMixChannel3 is 0x0808, so box 3 alone is set.
  CKaraokeDlg dialog(k, kMixChannel3);
  EXPECT_EQ(dialog.channelBox(2)->text(), "GuideVocal1");
  EXPECT_EQ(dialog.channelBox(3)->text(), "Unknown");
  EXPECT_EQ(dialog.channelBox(4)->text(), "SoundEffectB");
  EXPECT_FALSE(dialog.channelBox(2)->isChecked());
  EXPECT_TRUE(dialog.channelBox(3)->isChecked());
  EXPECT_EQ(dialog.mode(), 0x0808u);

  dialog.show();
  dialog.channelBox(2)->setChecked(true);
  dialog.channelBox(3)->setChecked(false);
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The mode is worked out from the boxes as they stand and can still be read after the dialog has
  // closed.
  EXPECT_EQ(dialog.mode(), 0x0404u);
}

TEST(ParentalLevels, OnlyWhileStopped) {
  for (int state : {0, 1, 4, 5, 7}) {
    const auto refused = ParentalLevelsRefused(state);
    ASSERT_TRUE(refused.has_value()) << state;
    EXPECT_EQ(refused->text, "Can't change parental control level during playback. Please stop (twice) first.");
    EXPECT_EQ(refused->caption, "Error");
  }
  EXPECT_FALSE(ParentalLevelsRefused(2).has_value());
  EXPECT_FALSE(ParentalLevelsRefused(3).has_value());
}

TEST(ParentalLevels, ListsEightLevelsWithTheCurrentSelected) {
  testing::EnsureQtApp();
  CParentalLevelsDlg dialog(6);
  ASSERT_EQ(dialog.list()->count(), kParentalLevels);
  EXPECT_EQ(dialog.level(), 6);
  // Rows count from 0 and levels from 1, so row 0 is level 1.
  dialog.list()->setCurrentRow(0);
  EXPECT_EQ(dialog.level(), 1);
  // Level 0 stands for no level chosen and must come back as 0, not as the first row.
  CParentalLevelsDlg none(0);
  EXPECT_EQ(none.level(), 0);
}

}  // namespace
}  // namespace solvanta

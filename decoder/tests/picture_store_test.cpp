// The picture store: which record each allocation takes, and which shown
// picture is the newest.
#include "decoder/picture_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kovalmo {
namespace {

TEST(PictureStoreTest, FindNewestShownTakesTheLargestStampOfAShownPicture) {
  PictureStore store;
  store.Reserve(16, 16);
  DecodedPicture* p[4];
  for (auto& r : p) r = store.AllocatePicture(16, 16);
  for (int i = 0; i < 4; ++i) {
    p[i]->delivered = true;
    p[i]->deliveryStamp = static_cast<uint32_t>(i + 1);  // I0 B1 B2 P3
  }
  EXPECT_EQ(store.FindNewestShown(), p[3]);
  p[3]->skipped = true;
  EXPECT_EQ(store.FindNewestShown(), p[2]);
  p[1]->deliveryStamp = 3;  // a tie goes to the later record of the store
  EXPECT_EQ(store.FindNewestShown(), std::max(p[1], p[2]));
}

TEST(PictureStoreTest, AllocationReusesSkippedRecordsFirstAndTheNewestShownLast) {
  PictureStore store;
  store.Reserve(16, 16);
  DecodedPicture* all[kPictureStoreSize];
  for (auto& r : all) r = store.AllocatePicture(16, 16);
  EXPECT_EQ(store.AllocatePicture(16, 16), nullptr);  // every record is held
  for (int i = 0; i < kPictureStoreSize; ++i) {
    all[i]->deliveryStamp = static_cast<uint32_t>(10 - i);
    all[i]->delivered = true;
    PictureStore::ReleasePicture(all[i]);
  }
  all[4]->skipped = true;
  EXPECT_EQ(store.AllocatePicture(16, 16), all[4]);
  // Then the records allocated last, except the newest shown.
  EXPECT_EQ(store.AllocatePicture(16, 16), all[5]);
  EXPECT_EQ(store.AllocatePicture(16, 16), all[3]);
  EXPECT_EQ(store.AllocatePicture(16, 16), all[2]);
  EXPECT_EQ(store.AllocatePicture(16, 16), all[1]);
  EXPECT_EQ(store.AllocatePicture(16, 16), all[0]);  // the newest shown, last
}

TEST(PictureStoreTest, AllocationTakesTheRecordReleasedLastBeforeUnusedOnesButNotTheNewestShown) {
  PictureStore store;
  store.Reserve(16, 16);
  DecodedPicture* older = store.AllocatePicture(16, 16);
  DecodedPicture* newer = store.AllocatePicture(16, 16);
  ASSERT_NE(older, newer);
  older->delivered = newer->delivered = true;
  older->deliveryStamp = 1;
  newer->deliveryStamp = 2;
  PictureStore::ReleasePicture(older);
  PictureStore::ReleasePicture(newer);
  // `newer` was allocated last, but it is the newest shown picture.
  EXPECT_EQ(store.AllocatePicture(16, 16), older);
  std::set<DecodedPicture*> unused;
  for (int i = 0; i < kPictureStoreSize - 2; ++i) unused.insert(store.AllocatePicture(16, 16));
  EXPECT_EQ(unused.size(), static_cast<size_t>(kPictureStoreSize - 2));
  EXPECT_FALSE(unused.contains(newer));
  EXPECT_EQ(store.AllocatePicture(16, 16), newer);  // the only free record
  EXPECT_EQ(store.AllocatePicture(16, 16), nullptr);
}

}  // namespace
}  // namespace kovalmo

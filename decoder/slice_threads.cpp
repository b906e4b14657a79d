#include "decoder/slice_threads.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "decoder/scanner.h"

namespace kovalmo {

// An MPEG-2 slice writes only its own macroblock row, but an MPEG-1 slice runs
// on into the rows below (a damaged one anywhere further down), so MPEG-1
// pictures stay on one thread. A P field predicted from the same-parity field
// of its own frame (its frame has no older reference) reads the field it writes.
bool RowsAreIndependent(const StreamState& s, const DecodedPicture& picture) {
  if (s.mpeg1) return false;
  const bool field = s.pictureStructure != kFramePicture;
  const uint8_t* const own = picture.planes[0];
  const uint8_t* const ownEnd = own + static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  const uint8_t* const written = field && s.pictureStructure == kBottomField ? own + picture.width : own;
  const std::less<const uint8_t*> before;
  for (const auto* refs : {&s.forwardTop, &s.forwardBottom, &s.backwardTop, &s.backwardBottom}) {
    const uint8_t* const luma = (*refs)[0];
    if (!luma || before(luma, own) || !before(luma, ownEnd)) continue;
    if (!field || luma == written) return false;
  }
  return true;
}

SliceThreads::SliceThreads(int threads) {
  rowLast_.fill(-1);
  for (int i = 1; i < threads; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    workers_.back()->index = workers_.size();
  }
  for (size_t i = 0; i < workers_.size(); ++i) {
    try {
      workers_[i]->thread = std::thread([this, w = workers_[i].get()] { WorkerLoop(*w); });
    } catch (const std::system_error&) {
      workers_.resize(i);  // decode with the threads there are
    }
  }
}

SliceThreads::~SliceThreads() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& worker : workers_) worker->thread.join();
}

void SliceThreads::Add(int sliceCode, std::span<const uint8_t> unit) {
  const size_t offset = bytes_.size();
  bytes_.insert(bytes_.end(), unit.begin(), unit.end());
  bytes_.resize(bytes_.size() + kUnitPadding);
  slices_.push_back({sliceCode, offset, unit.size()});
}

void SliceThreads::GroupRows() {
  rowFirst_.clear();
  nextInRow_.assign(slices_.size(), -1);
  for (size_t i = 0; i < slices_.size(); ++i) {
    int& last = rowLast_[static_cast<size_t>(slices_[i].code)];
    if (last < 0)
      rowFirst_.push_back(static_cast<int>(i));
    else
      nextInRow_[static_cast<size_t>(last)] = static_cast<int>(i);
    last = static_cast<int>(i);
  }
  for (const Slice& s : slices_) rowLast_[static_cast<size_t>(s.code)] = -1;
}

void SliceThreads::DecodeRow(size_t row, SliceContext& context, DecodedPicture& picture) {
  for (int i = rowFirst_[row]; i >= 0; i = nextInRow_[static_cast<size_t>(i)]) {
    const Slice& s = slices_[static_cast<size_t>(i)];
    DecodeSlice(*params_, context, *kernels_, s.code, std::span<const uint8_t>(bytes_.data() + s.offset, s.size),
                picture);
  }
}

// Each thread decodes its own band of consecutive rows from the top, then
// takes what is left of the other bands from their bottom ends. A thread
// keeps to the same part of every picture, so the reference samples it
// predicts from are mostly the ones it wrote itself, still in its own cache.
void SliceThreads::DecodeRows(size_t thread, SliceContext& context, DecodedPicture& picture) {
  const size_t threads = workers_.size() + 1;
  const size_t rows = rowFirst_.size();
  const auto band = [&](size_t t) { return std::pair(rows * t / threads, rows * (t + 1) / threads); };
  const auto [begin, end] = band(thread);
  for (size_t row = begin; row < end; ++row)
    if (!taken_[row].exchange(true, std::memory_order_relaxed)) DecodeRow(row, context, picture);
  for (size_t k = 1; k < threads; ++k) {
    const auto [first, last] = band((thread + k) % threads);
    for (size_t row = last; row-- > first && !taken_[row].exchange(true, std::memory_order_relaxed);)
      DecodeRow(row, context, picture);
  }
}

void SliceThreads::Decode(const StreamState& params, const DspKernels& kernels, DecodedPicture& picture) {
  GroupRows();
  params_ = &params;
  kernels_ = &kernels;
  if (workers_.empty() || rowFirst_.size() < 2 || !RowsAreIndependent(params, picture)) {
    for (const Slice& s : slices_)
      DecodeSlice(params, context_, kernels, s.code, std::span<const uint8_t>(bytes_.data() + s.offset, s.size),
                  picture);
  } else {
    for (size_t row = 0; row < rowFirst_.size(); ++row) taken_[row].store(false, std::memory_order_relaxed);
    // Every slice starts from the picture's parameters alone (its predictors,
    // quantiser and bit window are set up at its start), so neither the order
    // of the rows nor the thread that decodes them changes a sample.
    for (auto& w : workers_) {
      w->picture = picture;  // store records keep their planes outside: no pixels are copied
      std::fill(w->picture.fieldDctMap.begin(), w->picture.fieldDctMap.end(), uint8_t{0});
      w->picture.fieldDctCount = 0;
    }
    {
      std::lock_guard lock(mutex_);
      ++job_;
      running_ = workers_.size();
    }
    start_.notify_all();
    DecodeRows(0, context_, picture);
    {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [this] { return running_ == 0; });
    }
    for (const auto& w : workers_) {
      const std::vector<uint8_t>& map = w->picture.fieldDctMap;
      for (size_t i = 0; i < map.size(); ++i) picture.fieldDctMap[i] |= map[i];
      picture.fieldDctCount += w->picture.fieldDctCount;
    }
  }
  slices_.clear();
  bytes_.clear();
}

void SliceThreads::WorkerLoop(Worker& worker) {
  uint64_t done = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    start_.wait(lock, [&] { return stop_ || job_ != done; });
    if (stop_) return;
    done = job_;
    lock.unlock();
    DecodeRows(worker.index, worker.context, worker.picture);
    lock.lock();
    if (--running_ == 0) finished_.notify_one();
  }
}

}  // namespace kovalmo

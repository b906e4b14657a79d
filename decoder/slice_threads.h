// Slice decoding on several threads: the slices of one picture are collected
// as they arrive and decoded together when the picture ends, the macroblock
// rows shared out between the calling thread and worker threads that belong
// to this object. The pictures come out exactly as from DecodeSlice called on
// each slice in stream order.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "decoder/picture.h"
#include "decoder/slice.h"
#include "decoder/start_codes.h"
#include "decoder/stream_state.h"

namespace kovalmo {

// True when the macroblock rows of `picture` (with the parameters and
// reference planes `params`) may be decoded on different threads: no two
// rows write the same samples and no prediction reads samples that the
// picture's own slices write.
bool RowsAreIndependent(const StreamState& params, const DecodedPicture& picture);

class SliceThreads {
 public:
  // Starts `threads` - 1 worker threads (threads >= 2).
  explicit SliceThreads(int threads);
  // Stops and joins the workers; slices still collected are dropped.
  ~SliceThreads();
  SliceThreads(const SliceThreads&) = delete;
  SliceThreads& operator=(const SliceThreads&) = delete;

  // Keeps a copy of the slice unit `unit` (slice start code `sliceCode`), with
  // the zero padding that DecodeSlice may read behind it.
  void Add(int sliceCode, std::span<const uint8_t> unit);
  bool pending() const { return !slices_.empty(); }
  // True when so many slices are collected that they should be decoded now
  // (the rest of the picture follows in another batch): a stream of endless
  // slices must not grow the memory without bound.
  bool full() const { return slices_.size() >= kMaxSlices || bytes_.size() >= kMaxBytes; }
  // Decodes the collected slices into `picture` and forgets them. `params`
  // must be the parameters the slices were collected under.
  void Decode(const StreamState& params, const DspKernels& kernels, DecodedPicture& picture);

 private:
  static constexpr size_t kMaxSlices = 4096;
  static constexpr size_t kMaxBytes = size_t{16} << 20;

  struct Slice {
    int code;
    size_t offset;  // in bytes_
    size_t size;
  };
  // What a worker decodes with: its own slice context and its own view of
  // the picture (same planes, own field-DCT map).
  struct Worker {
    size_t index = 0;  // 1.. (the calling thread is 0)
    SliceContext context;
    DecodedPicture picture;
    std::thread thread;
  };

  void GroupRows();
  void DecodeRow(size_t row, SliceContext& context, DecodedPicture& picture);
  void DecodeRows(size_t thread, SliceContext& context, DecodedPicture& picture);
  void WorkerLoop(Worker& worker);

  std::vector<uint8_t> bytes_;
  std::vector<Slice> slices_;
  // Rows in order of their first slice; the slices of one row are chained in
  // stream order, so one thread decodes them one after another.
  std::vector<int> rowFirst_;
  std::vector<int> nextInRow_;
  std::array<int, kSliceCodes> rowLast_{};  // by slice code; -1 = no slice yet

  SliceContext context_;  // the calling thread's

  // Shared with the workers while a batch is decoded: the parameters and
  // kernels (read only), and which rows a thread has taken.
  const StreamState* params_ = nullptr;
  const DspKernels* kernels_ = nullptr;
  std::array<std::atomic<bool>, kSliceCodes> taken_{};

  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable finished_;
  uint64_t job_ = 0;    // number of the batch the workers are asked to decode
  size_t running_ = 0;  // workers still decoding it
  bool stop_ = false;
};

}  // namespace kovalmo

// CDecoderFilter: the decoder element with its four pins, its state changes,
// its property sets and the delivery of decoded pictures.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "filter/framework/base_filter.h"
#include "filter/framework/guid.h"
#include "filter/line21_output_pin.h"
#include "filter/picture_decoder.h"
#include "filter/subpicture_input_pin.h"
#include "filter/video_input_pin.h"
#include "filter/video_output_pin.h"

namespace kovalmo {

inline constexpr fw::Guid CLSID_KovalmoDecoder{
    0xA3C71E40, 0x9B52, 0x4F86, {0xB7, 0xD4, 0x61, 0xE0, 0xC9, 0x3A, 0x2F, 0x15}};

// Delivers the decoder's pictures on "Video Out", stamped (StampingSink) like
// its re-deliveries of the newest shown picture.
class CDecoderFilter : public fw::BaseFilter, private StampingSink {
 public:
  enum PinIndex { kVideoIn = 0, kSubpictureIn = 1, kVideoOut = 2, kLine21Out = 3 };

  CDecoderFilter(std::unique_ptr<PictureDecoder> decoder,
                 std::unique_ptr<PictureConverter> converter,
                 fw::TickSource* ticks = nullptr);
  ~CDecoderFilter() override;

  fw::Guid GetClassID() const { return CLSID_KovalmoDecoder; }
  int GetPinCount() override { return 4; }
  // Creates the missing pins, then returns pin n or null. Once the pins
  // exist it takes no lock, so a delivering thread may call it while a state
  // change holds the filter lock.
  fw::BasePin* GetPin(int n) override;
  CVideoInputPin* VideoInput();
  CSubpictureInputPin* SubpictureInput();
  CVideoOutputPin* VideoOutput();
  CLine21OutputPin* Line21Output();
  // The subpicture pin for the overlay on the delivering thread; takes no
  // lock (the pins exist before anything is delivered).
  CSubpictureInputPin* SubpictureOverlay() { return subpictureIn_.get(); }

  fw::HRESULT Stop() override;
  fw::HRESULT Pause() override;
  fw::HRESULT Run(int64_t startTime) override;

  // Property sets of the filter.
  fw::HRESULT Set(const fw::Guid& set, uint32_t id, std::span<const uint8_t> data);
  fw::HRESULT Get(const fw::Guid& set, uint32_t id, std::span<uint8_t> data);
  fw::HRESULT QuerySupported(const fw::Guid& set, uint32_t id) const;

  // Re-deliver the most recent shown picture (snapshot, highlight refresh).
  void RedeliverLatest();
  // Writes the most recent shown picture to `path` as a BMP; false when no
  // file was written (no picture, no free buffer, file not writable).
  bool TakeSnapshot(const std::string& path);
  void RedeliverLatestThrottled();

  // For the pins: streaming, the decoder and downstream delivery.
  std::mutex& StreamingLock() { return streamingLock_; }
  void FeedDecoder(std::span<const uint8_t> data, std::optional<int64_t> stamp, int64_t arrival,
                   bool discontinuity);
  void FlushDecoder();
  // After a flush: nothing from before it is shown or predicted from.
  void DiscardDecoder();
  // Unstamped pictures count their times on from `pts` (an elementary
  // stream's decode time after a discontinuity).
  void SetRunningTime(int64_t pts);
  // True once the decoder refused the stream; `reason` says why.
  bool DecoderRefused(std::string* reason);
  // Where the decoder's diagnostic lines go.
  void SetDiagnostics(std::function<void(bool error, std::string_view line)> sink);
  // Where playback stands now, in sample times (100 ns); set before the
  // filter runs. Without it, or when it gives nothing, there is no clock.
  void SetStreamTimeNow(std::function<std::optional<int64_t>()> now) { streamTimeNow_ = std::move(now); }
  std::optional<int64_t> StreamTimeNow() const {
    return streamTimeNow_ ? streamTimeNow_() : std::nullopt;
  }
  // Delivers a sample on the video output; the decoder's store is free for
  // re-deliveries while the streaming thread waits downstream.
  fw::HRESULT DeliverDownstream(fw::MediaSample& sample);
  // An output buffer; the store is free while the caller waits for one.
  fw::HRESULT AcquireOutputBuffer(fw::SamplePtr* sample, const int64_t* start,
                                  const int64_t* stop, uint32_t flags);

  uint32_t CpuFeatureWord() const { return cpuFeatureWord_; }

 private:
  int DeliverPicture(DecodedPicture& picture) override;
  uint32_t TickCount() const override { return ticks_.TickCount(); }
  // Delivers the newest shown picture again, stamped.
  void Redeliver(DeliveryKind kind);
  void CreatePins();
  void EnsureDecoderInitialised();  // caller holds storeLock_
  // Runs `work` with storeLock_ let go when this thread holds it.
  template <typename Work>
  fw::HRESULT OutsideStore(Work work);
  // Runs `work` holding deliveryLock_ and storeLock_, as a delivering thread.
  template <typename Work>
  void Delivering(Work work);

  std::recursive_mutex filterLock_;
  std::mutex streamingLock_;
  // Serialises every delivery that goes downstream, so time stamps leave in
  // order. Taken before storeLock_.
  std::mutex deliveryLock_;
  // Guards the decoder and its picture store. A delivering thread lets it go
  // while it waits on the downstream pin, so that a snapshot (which delivers
  // nothing downstream) can still be taken then.
  std::mutex storeLock_;
  std::unique_lock<std::mutex>* storeHolder_ = nullptr;
  std::thread::id storeHolderThread_;

  std::unique_ptr<PictureDecoder> decoder_;
  std::unique_ptr<PictureConverter> converter_;
  fw::SteadyTickSource steadyTicks_;
  fw::TickSource& ticks_;

  std::unique_ptr<CVideoInputPin> videoIn_;
  std::unique_ptr<CSubpictureInputPin> subpictureIn_;
  std::unique_ptr<CVideoOutputPin> videoOut_;
  std::unique_ptr<CLine21OutputPin> line21Out_;

  std::atomic<bool> pinsCreated_{false};
  std::atomic<bool> decoderInitialised_{false};
  uint32_t cpuFeatureWord_ = 0;
  std::function<std::optional<int64_t>()> streamTimeNow_;
};

}  // namespace kovalmo

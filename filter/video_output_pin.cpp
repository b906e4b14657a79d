#include "filter/video_output_pin.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "filter/decoder_filter.h"
#include "filter/media_types.h"

namespace kovalmo {

using namespace fw;

namespace {

// Pictures closer than half a 60 Hz frame are pushed apart by that much; a
// picture without a time follows the last one at 30 Hz.
constexpr int64_t kMinimumSpacing = 166833;
constexpr int64_t kUnstampedSpacing = 333000;
constexpr int kMaxLateCount = 1000;

}  // namespace

CVideoOutputPin::CVideoOutputPin(CDecoderFilter& filter, std::recursive_mutex& lock,
                                 PictureConverter& converter)
    : BaseOutputPin(filter, lock, "Video Out"), decoderFilter_(filter), converter_(converter) {
  converter_.SetColourControls(ColourValues{});
}

HRESULT CVideoOutputPin::CheckMediaType(const MediaType& type) {
  if (type.majortype != MEDIATYPE_Video) return E_FAIL;
  if (type.subtype != MEDIASUBTYPE_YUY2 && type.subtype != MEDIASUBTYPE_YV12) return E_FAIL;
  if (type.formattype != FORMAT_VideoInfo2) return E_FAIL;
  const auto vih = type.FormatAs<VideoInfoHeader2>();
  if (!vih || vih->bmiHeader.biSizeImage == 0) return E_FAIL;
  return S_OK;
}

HRESULT CVideoOutputPin::GetMediaType(int position, MediaType* type) {
  if (position != 0) return VFW_S_NO_MORE_ITEMS;
  *type = Yuy2OutputType();
  return S_OK;
}

HRESULT CVideoOutputPin::DecideBufferSize(MemAllocator& allocator) {
  const AllocatorProperties request{1, kBufferSize, 1, 0};
  AllocatorProperties actual;
  const HRESULT hr = allocator.SetProperties(request, &actual);
  if (Failed(hr)) return hr;
  if (actual.cBuffers < 1 || actual.cbBuffer < kBufferSize) return E_FAIL;
  return S_OK;
}

HRESULT CVideoOutputPin::Active() {
  ResetLastTime();
  return BaseOutputPin::Active();
}

HRESULT CVideoOutputPin::Notify(int64_t late) {
  late_ = late;
  return E_NOTIMPL;
}

void CVideoOutputPin::SetSnapshotRequest(std::string path) {
  std::lock_guard fields(fieldsLock_);
  snapshotPath_ = std::move(path);
  snapshotWritten_ = false;
}

void CVideoOutputPin::ClearSnapshotRequest() {
  std::lock_guard fields(fieldsLock_);
  snapshotPath_.clear();
}

void CVideoOutputPin::ResetLastTime() {
  std::lock_guard fields(fieldsLock_);
  lastTime_ = 0;
}

int64_t CVideoOutputPin::LastTime() const {
  std::lock_guard fields(fieldsLock_);
  return lastTime_;
}

int64_t CVideoOutputPin::FrameDuration() const {
  std::lock_guard fields(fieldsLock_);
  return frameDuration_;
}

int CVideoOutputPin::OutputWidth() const {
  std::lock_guard fields(fieldsLock_);
  return outputWidth_;
}

int CVideoOutputPin::OutputHeight() const {
  std::lock_guard fields(fieldsLock_);
  return outputHeight_;
}

int CVideoOutputPin::DeliverPicture(DecodedPicture& picture) {
  if (!IsConnected()) return 0;
  std::unique_lock fields(fieldsLock_);

  std::optional<MediaType> announced;
  if (picture.aspectRatioCode != announcedAspect_ || picture.frameRateCode != announcedFrameRate_ ||
      picture.width != announcedWidth_ || picture.height != announcedHeight_) {
    announcedAspect_ = picture.aspectRatioCode;
    announcedFrameRate_ = picture.frameRateCode;
    announcedWidth_ = picture.width;
    announcedHeight_ = picture.height;
    MediaType type = AnnouncedOutputType(ConnectionType(), picture.width, picture.height,
                                         picture.aspectRatioCode, picture.frameRateCode);
    frameDuration_ = FrameDurationFromCode(picture.frameRateCode);
    if (Succeeded(Peer()->DynamicQueryAccept(type))) {
      const AspectRatio aspect =
          AspectFromCode(picture.aspectRatioCode, picture.width, picture.height);
      filter_.NotifyEvent(EC_ASPECT_CHANGED, aspect.x, aspect.y);
      announced = std::move(type);
    }
  }

  int64_t t = picture.pts;
  if (t != 0) {
    if (t <= lastTime_ + kMinimumSpacing) t = lastTime_ + kMinimumSpacing;
  } else {
    t = lastTime_ + kUnstampedSpacing;
  }
  lastTime_ = t;
  picture.pts = t;

  SamplePtr sample;
  if (GetDeliveryBuffer(&sample, &t, &t, AM_GBF_NOWAIT) != S_OK || !sample) return 0;

  if (const MediaType* requested = sample->GetMediaType()) {
    const auto vih = requested->formattype == FORMAT_VideoInfo2
                         ? requested->FormatAs<VideoInfoHeader2>()
                         : std::nullopt;
    if (!vih) {
      if (!snapshotPath_.empty()) return 0;
      fields.unlock();
      decoderFilter_.DeliverDownstream(*sample);
      return 0;
    }
    outputWidth_ = std::abs(vih->bmiHeader.biWidth);
    outputHeight_ = std::abs(vih->bmiHeader.biHeight);
  }
  if (announced) sample->SetMediaType(&*announced);

  const OutputBuffer out{sample->GetPointer(), static_cast<size_t>(sample->GetSize()),
                         outputWidth_, outputHeight_};
  converter_.Convert(out, picture);

  if (!snapshotPath_.empty()) {
    snapshotWritten_ =
        converter_.WriteSnapshot(snapshotPath_, out, announcedWidth_, announcedHeight_);
    return 0;
  }

  if (CSubpictureInputPin* subpicture = decoderFilter_.SubpictureOverlay())
    subpicture->DrawSubpictures(out, t);
  sample->SetActualDataLength(std::min(sample->GetSize(), outputWidth_ * outputHeight_ * 2));
  sample->SetTime(&t, &t);
  const int64_t frameDuration = frameDuration_ > 0 ? frameDuration_ : FrameDurationFromCode(0);
  fields.unlock();
  decoderFilter_.DeliverDownstream(*sample);

  const int64_t late = late_;
  if (late <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(late / frameDuration + 1, kMaxLateCount));
}

}  // namespace kovalmo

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
  converter_.SetColourControls(ColourControls{});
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
  ForgetAnnouncedFormat();
  return BaseOutputPin::Active();
}

void CVideoOutputPin::ForgetAnnouncedFormat() {
  std::lock_guard fields(fieldsLock_);
  announcedAspect_ = 0;
  announcedWidth_ = kNoWidth;
  announcedHeight_ = kNoHeight;
  announcedFrameRate_ = 0;
  announcedMpeg1_ = false;
}

HRESULT CVideoOutputPin::Notify(int64_t late, std::optional<int64_t> lateTime) {
  std::lock_guard guard(latenessLock_);
  lateness_ = Lateness{late, lateTime};
  return E_NOTIMPL;
}

int CVideoOutputPin::LateCount(int64_t t, int64_t frameDuration) const {
  Lateness report;
  {
    std::lock_guard guard(latenessLock_);
    report = lateness_;
  }
  if (report.late <= 0) return 0;
  // Backwards the pictures' times fall, and every one counts as late.
  const bool forward = decoderFilter_.VideoInput()->SegmentRate() > 0;
  if (report.time && forward && t >= *report.time + 2 * report.late + frameDuration) return 0;
  // A decoder a frame or more ahead of the clock is not what made the
  // picture late (the sink's side was held up): skipping would only lose
  // pictures that are on time.
  const std::optional<int64_t> now = decoderFilter_.StreamTimeNow();
  if (now && forward && t >= *now + frameDuration) return 0;
  return static_cast<int>(std::min<int64_t>(report.late / frameDuration + 1, kMaxLateCount));
}

void CVideoOutputPin::ResetLastTime() {
  std::lock_guard fields(fieldsLock_);
  lastTime_ = 0;
  hasLastTime_ = false;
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

std::optional<MediaType> CVideoOutputPin::Announce(const DecodedPicture& picture) {
  const int width = picture.visibleWidth > 0 ? picture.visibleWidth : picture.width;
  const int height = picture.visibleHeight > 0 ? picture.visibleHeight : picture.height;
  const bool interlaced = FromInterlacedSequence(picture);
  if (picture.aspectRatioCode == announcedAspect_ && picture.frameRateCode == announcedFrameRate_ &&
      width == announcedWidth_ && height == announcedHeight_ && picture.mpeg1 == announcedMpeg1_ &&
      interlaced == announcedInterlaced_)
    return std::nullopt;
  announcedMpeg1_ = picture.mpeg1;
  announcedInterlaced_ = interlaced;
  announcedAspect_ = picture.aspectRatioCode;
  announcedFrameRate_ = picture.frameRateCode;
  announcedWidth_ = width;
  announcedHeight_ = height;
  MediaType type =
      AnnouncedOutputType(ConnectionType(), width, height, picture.aspectRatioCode, picture.frameRateCode,
                          picture.mpeg1, interlaced);
  frameDuration_ = FrameDurationFromCode(picture.frameRateCode);
  if (Failed(Peer()->DynamicQueryAccept(type))) return std::nullopt;
  const AspectRatio aspect = picture.mpeg1
                                 ? AspectFromMpeg1Code(picture.aspectRatioCode, width, height)
                                 : AspectFromCode(picture.aspectRatioCode, width, height);
  filter_.NotifyEvent(EC_ASPECT_CHANGED, aspect.x, aspect.y);
  return type;
}

int64_t CVideoOutputPin::StampTime(const DecodedPicture& picture, DeliveryKind kind) {
  // A time of 0 is a time like any other (the first picture of a stream).
  int64_t t = picture.pts;
  if (kind == DeliveryKind::RepeatLater) {
    // Shown again for a new highlight: after the last picture, and not
    // before now, or the picture of a still that began long ago comes too
    // late for the renderer to show it.
    t = lastTime_ + kUnstampedSpacing;
    if (const std::optional<int64_t> now = decoderFilter_.StreamTimeNow(); now && *now > t) t = *now;
  }
  // Pictures that do not move on in forward play are pushed apart, by no
  // more than a frame so that 60 Hz times do not drift.
  const int64_t spacing =
      frameDuration_ > 0 ? std::min(kMinimumSpacing, frameDuration_) : kMinimumSpacing;
  if (hasLastTime_ && decoderFilter_.VideoInput()->SegmentRate() > 0 && t < lastTime_ + spacing)
    t = lastTime_ + spacing;
  lastTime_ = t;
  hasLastTime_ = true;
  return t;
}

int CVideoOutputPin::DeliverPicture(DecodedPicture& picture, DeliveryKind kind) {
  if (!IsConnected()) return 0;
  std::unique_lock fields(fieldsLock_);
  std::optional<MediaType> announced = Announce(picture);
  int64_t t = StampTime(picture, kind);
  picture.pts = t;
  const int64_t stop = t + std::max<int64_t>(picture.duration, 0);

  // Before the segment's start a picture serves only as a reference, and
  // the one on show at the start is shown from the start: an accurate seek
  // shows the target first, at the target time.
  const CVideoInputPin& in = *decoderFilter_.VideoInput();
  if (kind == DeliveryKind::Stream && in.SegmentRate() > 0 && t < in.SegmentStart()) {
    if (stop <= in.SegmentStart()) return 0;
    t = in.SegmentStart();
  }

  SamplePtr sample;
  HRESULT got = S_OK;
  if (kind == DeliveryKind::Stream) {
    // Every picture of the stream goes out: wait for a buffer (a flush
    // ends the wait), letting re-deliveries and snapshots run meanwhile.
    // Skipping to catch up is the lateness count's job.
    fields.unlock();
    got = decoderFilter_.AcquireOutputBuffer(&sample, &t, &stop, 0);
    fields.lock();
  } else {
    got = GetDeliveryBuffer(&sample, &t, &stop, AM_GBF_NOWAIT);
  }
  if (got != S_OK || !sample) return 0;

  if (const MediaType* requested = sample->GetMediaType()) {
    const auto vih = requested->formattype == FORMAT_VideoInfo2
                         ? requested->FormatAs<VideoInfoHeader2>()
                         : std::nullopt;
    if (!vih) {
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
  if (CSubpictureInputPin* subpicture = decoderFilter_.SubpictureOverlay())
    subpicture->DrawSubpictures(out, t);
  sample->SetActualDataLength(std::min(sample->GetSize(), outputWidth_ * outputHeight_ * 2));
  sample->SetTime(&t, &stop);
  sample->SetTypeSpecificFlags(FieldFlags(picture));
  const int64_t frameDuration = frameDuration_ > 0 ? frameDuration_ : FrameDurationFromCode(0);
  fields.unlock();
  decoderFilter_.DeliverDownstream(*sample);
  return LateCount(t, frameDuration);
}

bool CVideoOutputPin::WriteSnapshot(DecodedPicture& picture, const std::string& path) {
  if (!IsConnected()) return false;
  std::lock_guard fields(fieldsLock_);
  SamplePtr sample;
  if (GetDeliveryBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT) != S_OK || !sample) return false;
  // A sample carrying a changed format describes the buffers from then on;
  // the snapshot writes into it at that geometry.
  if (const MediaType* requested = sample->GetMediaType()) {
    const auto vih = requested->formattype == FORMAT_VideoInfo2
                         ? requested->FormatAs<VideoInfoHeader2>()
                         : std::nullopt;
    if (!vih) return false;
    outputWidth_ = std::abs(vih->bmiHeader.biWidth);
    outputHeight_ = std::abs(vih->bmiHeader.biHeight);
  }
  const OutputBuffer out{sample->GetPointer(), static_cast<size_t>(sample->GetSize()),
                         outputWidth_, outputHeight_};
  converter_.Convert(out, picture);
  return converter_.WriteSnapshot(path, out, announcedWidth_, announcedHeight_);
}

}  // namespace kovalmo

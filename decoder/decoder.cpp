#include "decoder/decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder/slice_threads.h"

namespace kovalmo {
namespace {

bool IsSlice(uint8_t code) { return code >= 0x01 && code <= 0xAF; }

constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kUserDataCode = 0xB2;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionCode = 0xB5;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr uint8_t kGroupCode = 0xB8;

// Frame period in 100 ns by frame_rate_code; a repeated first field adds half.
int32_t FrameDuration(int frameRateCode, bool repeatFirstField) {
  static constexpr int32_t kPeriods[9] = {333667, 417084, 416666, 400000, 333667,
                                          333333, 200000, 166833, 166667};
  const int32_t period = frameRateCode >= 1 && frameRateCode <= 8 ? kPeriods[frameRateCode] : 333667;
  return repeatFirstField ? period * 3 / 2 : period;
}

bool IsFieldPicture(const StreamState& s) { return !s.mpeg1 && s.pictureStructure != kFramePicture; }

}  // namespace

Decoder::Decoder(uint32_t cpuFlags, int sliceThreads)
    : sliceThreads_(sliceThreads > 1 ? std::make_unique<SliceThreads>(sliceThreads) : nullptr) {
  InitDecoder(cpuFlags);
}

Decoder::~Decoder() = default;

void Decoder::InitDecoder(uint32_t cpuFlags) {
  // One thread would have decoded these slices already, and the cleared
  // records keep their samples for the pictures that reuse them.
  DecodeCollectedSlices();
  store_.Clear();
  state_ = StreamState{};
  kernels_.idct = SelectIdct(cpuFlags);
  kernels_.mc = SelectMc(cpuFlags);
  context_.ResetScanner();
  context_.cpuFlags = cpuFlags;
  context_.waitingForSequence = true;
  context_.waitingForPicture = false;
  context_.pictureInProgress = false;
  context_.skipThisPicture = false;
  context_.skipCount = 0;
  context_.pictureCounter = 0;
  context_.runningPts = 0;
  context_.arrivalTime = 0;
  firstFieldOpen_ = false;
  sizeRefused_ = false;
  refusedWidth_ = refusedHeight_ = 0;
  nextStamp_.reset();
  headerStamp_.reset();
  pictureStamp_.reset();
  stamps_.clear();
}

void Decoder::Discard() {
  DecodeCollectedSlices();
  DropPictures();
  headerStamp_.reset();
  pictureStamp_.reset();
  stamps_.clear();
  context_.ResetScanner();
  context_.waitingForPicture = true;
  context_.pictureInProgress = false;
  context_.skipThisPicture = false;
  context_.skipCount = 0;
}

int Decoder::HandleUnit(DecoderContext& ctx, uint8_t code, std::span<const uint8_t> unit) {
  // After a discontinuity, which ends a picture unseen.
  if (!ctx.pictureInProgress) DecodeCollectedSlices();
  // A picture start code was just found in the current input: the input's
  // time belongs to that picture.
  if (ctx.unitCode == kPictureStartCode && nextStamp_) {
    headerStamp_ = nextStamp_;
    nextStamp_.reset();
  }
  if (ctx.waitingForSequence && code != kSequenceHeaderCode) return 0;
  if (ctx.waitingForPicture && IsSlice(code)) return 0;
  switch (code) {
    case kPictureStartCode:
      PictureHeader(ctx, unit);
      break;
    case kUserDataCode:
      HandleUserData(unit, captions_);
      break;
    case kSequenceHeaderCode:
      SequenceHeader(ctx, unit);
      break;
    case kExtensionCode:
      // A rejected sequence extension (not 4:2:0, or larger than the size
      // fields can say) describes a sequence this decoder cannot decode.
      if (ParseExtension(state_, unit, diagnostics_) != 0) {
        DropPictures();
        ctx.waitingForSequence = true;
      }
      break;
    case kGroupCode:
      ParseGroupHeader(state_, unit);
      break;
    default:
      if (IsSlice(code)) {
        if (!ctx.pictureInProgress && !StartPicture(ctx)) return 0;
        if (ctx.skipThisPicture || !state_.currentPicture) break;
        if (sliceThreads_)
          CollectSlice(code, unit);
        else
          DecodeSlice(state_, kernels_, code, unit, *state_.currentPicture);
      }
      break;
  }
  return EndPicture(ctx, ctx.unitCode);
}

void Decoder::SequenceHeader(DecoderContext& ctx, std::span<const uint8_t> unit) {
  ctx.skipCount = 0;
  if (ParseSequenceHeader(state_, unit) != 0) return;
  const int width = state_.codedWidth;
  const int height = state_.codedHeight;
  if (!PictureStore::Supports(width, height)) {
    if (width != refusedWidth_ || height != refusedHeight_) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "picture size %dx%d is not supported (at most %dx%d); the sequence is not decoded\n",
                    state_.horizontalSize, state_.verticalSize, kMaxPictureWidth, kMaxPictureHeight);
      diagnostics_.Write(DiagnosticStream::Error, text);
    }
    refusedWidth_ = width;
    refusedHeight_ = height;
    sizeRefused_ = true;
    DropPictures();
    ctx.waitingForSequence = true;
    return;
  }
  if (ctx.waitingForSequence || width != state_.lastWidth || height != state_.lastHeight) {
    DropPictures();
    ctx.waitingForSequence = false;
    state_.lastWidth = width;
    state_.lastHeight = height;
    // Interlaced sequences round the coded height up to 32 lines.
    store_.Reserve(width, (height + 31) & ~31);
  }
}

void Decoder::DropPictures() {
  if (state_.currentPicture != state_.newerReference && state_.currentPicture != state_.olderReference)
    PictureStore::ReleasePicture(state_.currentPicture);
  PictureStore::ReleasePicture(state_.olderReference);
  PictureStore::ReleasePicture(state_.newerReference);
  state_.currentPicture = state_.olderReference = state_.newerReference = nullptr;
  firstFieldOpen_ = false;
}

void Decoder::PictureHeader(DecoderContext& ctx, std::span<const uint8_t> unit) {
  ParsePictureHeader(state_, unit);
  ctx.waitingForPicture = false;
  // A field pair is shown at the time of its first field.
  pictureStamp_ = state_.secondField ? std::nullopt : headerStamp_;
  headerStamp_.reset();
  if (!state_.secondField) {
    ctx.skipThisPicture = false;
    DecideSkip(ctx);
  } else {
    diagnostics_.Write(DiagnosticStream::Output, "Notice!\n");
  }
}

void Decoder::DecideSkip(DecoderContext& ctx) {
  const DecodedPicture* older = state_.olderReference;
  const DecodedPicture* newer = state_.newerReference;
  bool skip = false;
  switch (state_.pictureCodingType) {
    case kPictureP:
      skip = ctx.skipCount >= 4 || !newer || newer->skipped;
      break;
    case kPictureB:
      skip = ctx.skipCount > 0 || !older || older->skipped || !newer || newer->skipped;
      break;
    default:
      break;
  }
  if (skip) {
    ctx.skipThisPicture = true;
    --ctx.skipCount;
  }
}

bool Decoder::StartPicture(DecoderContext& ctx) {
  ctx.pictureInProgress = true;
  if (state_.secondField && !IsFieldPicture(state_)) {
    // A frame picture after a lone first field is no second field: it starts
    // a picture of its own.
    state_.secondField = 0;
    ctx.skipThisPicture = false;
    DecideSkip(ctx);
  }
  const int type = state_.pictureCodingType;
  DecodedPicture* record = nullptr;
  if (state_.secondField) {
    if (!state_.currentPicture || !firstFieldOpen_)
      ctx.skipThisPicture = true;
    else
      record = state_.currentPicture;
    firstFieldOpen_ = false;
  } else {
    DecodedPicture* current = state_.currentPicture;
    if (current && current->pictureCodingType == kPictureB && !current->delivered) {
      current->skipped = true;
      PictureStore::ReleasePicture(current);
      state_.currentPicture = nullptr;
    }
    record = store_.AllocatePicture(state_.codedWidth, state_.codedHeight);
    if (!record) {
      InitDecoder(ctx.cpuFlags);
      return false;
    }
    state_.currentPicture = record;
    if (type != kPictureB) {
      PictureStore::ReleasePicture(state_.olderReference);
      state_.olderReference = state_.newerReference;
      state_.newerReference = record;
      // The older reference precedes everything that follows in display order.
      if (state_.olderReference && !state_.olderReference->delivered) Deliver(ctx, *state_.olderReference);
    }
    record->skipped = ctx.skipThisPicture;
    record->delivered = false;
    record->pts = ctx.runningPts;
    SetStamp(record, pictureStamp_);
    pictureStamp_.reset();
    record->arrivalTime = ctx.arrivalTime;
    record->visibleWidth = state_.horizontalSize;
    record->visibleHeight = state_.verticalSize;
    record->aspectRatioCode = state_.aspectRatioCode;
    record->frameRateCode = state_.frameRateCode;
    record->progressiveSequence = state_.progressiveSequence;
    record->topFieldFirst = state_.topFieldFirst;
    record->repeatFirstField = state_.repeatFirstField;
    record->progressiveFrame = state_.progressiveFrame;
    record->mpeg1 = state_.mpeg1;
    record->pictureCodingType = type;
    firstFieldOpen_ = IsFieldPicture(state_);
  }

  bool missing = !state_.olderReference || !state_.newerReference;
  // The second field of a frame whose first field is intra may predict from
  // that first field alone, so it needs no older reference.
  if (state_.secondField && type == kPictureP && record && state_.newerReference == record) missing = false;
  // Intra (I and D) pictures need no reference; coding types outside I, P, B
  // and D cannot be decoded.
  const bool intra = type == kPictureI || type == kPictureD;
  const bool undecodable = type < kPictureI || type > kPictureD;
  if ((!intra && missing) || undecodable) {
    ctx.skipThisPicture = true;
    if (record) record->skipped = true;
  }
  if (!ctx.skipThisPicture) SetReferencePlanes();
  return true;
}

void Decoder::SetReferencePlanes() {
  const DecodedPicture* current = state_.currentPicture;
  const auto planesOf = [current](const DecodedPicture* p) {
    // References always have the size of the picture predicted from them.
    std::array<const uint8_t*, 3> planes{};
    if (p && current && p->width == current->width && p->height == current->height)
      planes = {p->planes[0], p->planes[1], p->planes[2]};
    return planes;
  };
  const auto lineBelow = [current](std::array<const uint8_t*, 3> planes) {
    if (planes[0]) {
      planes[0] += current->width;
      planes[1] += current->width / 2;
      planes[2] += current->width / 2;
    }
    return planes;
  };
  const int type = state_.pictureCodingType;
  const DecodedPicture* forward = type == kPictureB || type == kPictureP ? state_.olderReference : nullptr;
  const DecodedPicture* backward = type == kPictureB ? state_.newerReference : nullptr;
  // A P field pair's second field without an older reference predicts from
  // its first field only.
  if (state_.secondField && type == kPictureP && !forward) forward = current;
  state_.forwardTop = planesOf(forward);
  state_.forwardBottom = lineBelow(state_.forwardTop);
  state_.backwardTop = planesOf(backward);
  state_.backwardBottom = lineBelow(state_.backwardTop);
  // The second field of a P frame predicts from the first field of its own
  // frame as the most recent field of the other parity.
  if (state_.secondField && type == kPictureP && IsFieldPicture(state_)) {
    if (state_.pictureStructure == kBottomField)
      state_.forwardTop = planesOf(current);
    else
      state_.forwardBottom = lineBelow(planesOf(current));
  }
}

int Decoder::EndPicture(DecoderContext& ctx, uint8_t nextCode) {
  if (!ctx.pictureInProgress || !(nextCode == kPictureStartCode || nextCode >= 0xB0)) return 0;
  ctx.pictureInProgress = false;
  DecodeCollectedSlices();
  DecodedPicture* current = state_.currentPicture;
  if (!current || (IsFieldPicture(state_) && !state_.secondField)) return 1;
  if (current->pictureCodingType == kPictureB && !current->delivered) {
    Deliver(ctx, *current);
    PictureStore::ReleasePicture(current);
    state_.currentPicture = nullptr;
  }
  DecodedPicture* newer = state_.newerReference;
  if ((nextCode == kSequenceEndCode || nextCode == kGroupCode) && newer && !newer->delivered) Deliver(ctx, *newer);
  return 1;
}

void Decoder::CollectSlice(uint8_t code, std::span<const uint8_t> unit) {
  sliceThreads_->Add(code, unit);
  // A picture of very many slices is decoded in batches, in stream order.
  if (sliceThreads_->full()) DecodeCollectedSlices();
}

void Decoder::DecodeCollectedSlices() {
  if (sliceThreads_ && sliceThreads_->pending()) sliceThreads_->Decode(state_, kernels_, *state_.currentPicture);
}

void Decoder::SetStamp(const DecodedPicture* record, std::optional<int64_t> stamp) {
  std::erase_if(stamps_, [record](const auto& entry) { return entry.first == record; });
  if (stamp) stamps_.emplace_back(record, *stamp);
}

void Decoder::Deliver(DecoderContext& ctx, DecodedPicture& picture) {
  picture.duration = FrameDuration(picture.frameRateCode, picture.repeatFirstField);
  const auto stamped = std::find_if(stamps_.begin(), stamps_.end(),
                                    [&picture](const auto& entry) { return entry.first == &picture; });
  if (stamped != stamps_.end()) {
    ctx.runningPts = stamped->second;
    stamps_.erase(stamped);
  }
  picture.pts = ctx.runningPts;
  ctx.runningPts += picture.duration;
  picture.displayIndex = ctx.pictureCounter++;
  if (!picture.skipped) ctx.skipCount = sink_ ? sink_->DeliverStamped(picture) : 0;
  picture.delivered = true;
}

int Decoder::Flush() {
  DecoderContext& ctx = context_;
  // Close the unit being collected as if the sequence ended after it.
  const uint8_t finished = ctx.unitCode;
  const size_t length = ctx.writePos;
  std::memset(ctx.unitBuffer.data() + length, 0, kUnitPadding);
  ctx.ResetScanner();
  ctx.unitCode = kSequenceEndCode;
  const int completed = HandleUnit(ctx, finished, std::span<const uint8_t>(ctx.unitBuffer.data(), length));
  ctx.ResetScanner();
  DecodedPicture* current = state_.currentPicture;
  if (current && current->pictureCodingType == kPictureB && !current->delivered) {
    // A B frame that lacks its second field is not shown.
    current->skipped = true;
    PictureStore::ReleasePicture(current);
    state_.currentPicture = nullptr;
  }
  if (state_.newerReference && !state_.newerReference->delivered) Deliver(ctx, *state_.newerReference);
  firstFieldOpen_ = false;
  return completed;
}

}  // namespace kovalmo

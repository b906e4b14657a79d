#include "decoder/decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder/slice_threads.h"
#include "decoder/start_codes.h"

namespace kovalmo {
namespace {

// Interlaced MPEG-2 codes frames in pairs of 16-line field macroblock rows.
constexpr int kFramePairRows = 32;

// Frame period in 100 ns by frame_rate_code; a repeated first field adds half.
int32_t FrameDuration(int frameRateCode, bool repeatFirstField) {
  static constexpr int32_t kPeriods[9] = {333667, 417084, 416666, 400000, 333667,
                                          333333, 200000, 166833, 166667};
  const int32_t period = frameRateCode >= 1 && frameRateCode <= 8 ? kPeriods[frameRateCode] : 333667;
  return repeatFirstField ? period * 3 / 2 : period;
}

bool IsFieldPicture(const StreamState& s) { return !s.mpeg1 && s.pictureStructure != kFramePicture; }

bool StartsAtPictureBoundary(std::span<const uint8_t> data) {
  if (data.size() < 4 || data[0] != 0 || data[1] != 0 || data[2] != 1) return false;
  const uint8_t code = data[3];
  return code == kPictureStartCode || code == kSequenceHeaderCode || code == kGroupCode ||
         code == kSequenceEndCode;
}

}  // namespace

Decoder::Decoder(uint32_t cpuFlags, int sliceThreads)
    : sliceThreads_(sliceThreads > 1 ? std::make_unique<SliceThreads>(sliceThreads) : nullptr) {
  InitDecoder(cpuFlags);
}

Decoder::~Decoder() = default;

int Decoder::Feed(std::span<const uint8_t> data, int64_t startTime, int64_t arrivalTime, bool discontinuity) {
  int finished = 0;
  if (discontinuity) {
    // Input that resumes at a picture, group or sequence boundary ends the
    // unit before it as usual: framed input (one picture per buffer, as
    // from Matroska) may flag a discontinuity wherever times jump back, and
    // the last slice of the previous buffer is whole. Input that resumes
    // anywhere else cut that unit short, and it is dropped.
    if (StartsAtPictureBoundary(data))
      finished = FinishUnit(context_, *this, data[3]);
    else
      context_.ResetScanner();
    loop_.waitingForPicture = true;
    loop_.pictureInProgress = false;
    loop_.skipCount = 0;
  }
  if (startTime != 0) loop_.runningPts = startTime;
  loop_.arrivalTime = arrivalTime;
  const int completed = finished + ScanUnits(context_, *this, data);
  nextStamp_.reset();
  return completed;
}

void Decoder::InitDecoder(uint32_t cpuFlags) {
  // One thread would have decoded these slices already, and the cleared
  // records keep their samples for the pictures that reuse them.
  DecodeCollectedSlices();
  store_.Clear();
  state_ = StreamState{};
  kernels_ = &SelectKernels(cpuFlags);
  context_.ResetScanner();
  cpuFlags_ = cpuFlags;
  loop_ = DecodeLoop{};
  refs_ = References{};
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
  loop_.waitingForPicture = true;
  loop_.pictureInProgress = false;
  loop_.skipThisPicture = false;
  loop_.skipCount = 0;
}

int Decoder::HandleUnit(uint8_t code, std::span<const uint8_t> unit, uint8_t nextCode) {
  // After a discontinuity, which ends a picture unseen.
  if (!loop_.pictureInProgress) DecodeCollectedSlices();
  // A picture start code was just found in the current input: the input's
  // time belongs to that picture.
  if (nextCode == kPictureStartCode && nextStamp_) {
    headerStamp_ = nextStamp_;
    nextStamp_.reset();
  }
  if (loop_.waitingForSequence && code != kSequenceHeaderCode) return 0;
  if (loop_.waitingForPicture && IsSliceCode(code)) return 0;
  switch (code) {
    case kPictureStartCode:
      PictureHeader(unit);
      break;
    case kUserDataCode:
      HandleUserData(unit, captions_);
      break;
    case kSequenceHeaderCode:
      SequenceHeader(unit);
      break;
    case kExtensionCode:
      // A rejected sequence extension (not 4:2:0, or larger than the size
      // fields can say) describes a sequence this decoder cannot decode.
      if (ParseExtension(state_, unit, diagnostics_) != 0) {
        DeliverHeldReference();
        DropPictures();
        loop_.waitingForSequence = true;
      }
      break;
    case kGroupCode:
      // Time codes and the closed and broken-link flags change nothing here.
      break;
    default:
      if (IsSliceCode(code)) {
        if (!loop_.pictureInProgress && !StartPicture()) return 0;
        if (loop_.skipThisPicture || !refs_.current) break;
        if (sliceThreads_)
          CollectSlice(code, unit);
        else
          DecodeSlice(state_, slice_, *kernels_, code, unit, *refs_.current);
      }
      break;
  }
  return EndPicture(nextCode);
}

void Decoder::SequenceHeader(std::span<const uint8_t> unit) {
  loop_.skipCount = 0;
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
    DeliverHeldReference();
    DropPictures();
    loop_.waitingForSequence = true;
    return;
  }
  if (loop_.waitingForSequence || width != refs_.width || height != refs_.height) {
    DeliverHeldReference();
    DropPictures();
    loop_.waitingForSequence = false;
    refs_.width = width;
    refs_.height = height;
    // Interlaced sequences round the coded height up to 32 lines.
    store_.Reserve(width, (height + kFramePairRows - 1) & -kFramePairRows);
  }
}

// A sequence that ends without a sequence end code still holds its last
// reference back for display order; a new sequence of another size must not
// drop it unseen.
void Decoder::DeliverHeldReference() {
  DecodedPicture* newer = refs_.newer;
  if (newer && !newer->delivered) Deliver(*newer);
}

void Decoder::DropPictures() {
  if (refs_.current != refs_.newer && refs_.current != refs_.older)
    PictureStore::ReleasePicture(refs_.current);
  PictureStore::ReleasePicture(refs_.older);
  PictureStore::ReleasePicture(refs_.newer);
  refs_.current = refs_.older = refs_.newer = nullptr;
  refs_.firstFieldOpen = false;
}

void Decoder::PictureHeader(std::span<const uint8_t> unit) {
  ParsePictureHeader(state_, unit);
  loop_.waitingForPicture = false;
  // A field pair is shown at the time of its first field.
  pictureStamp_ = state_.secondField ? std::nullopt : headerStamp_;
  headerStamp_.reset();
  if (!state_.secondField) {
    loop_.skipThisPicture = false;
    DecideSkip();
  } else {
    // Announces each second field of a field pair on the output stream: the
    // decoder's trace of field-picture streams. Hosts that need clean standard
    // output route it elsewhere or silence it with SetDiagnostics.
    diagnostics_.Write(DiagnosticStream::Output, "Notice!\n");
  }
}

void Decoder::DecideSkip() {
  const DecodedPicture* older = refs_.older;
  const DecodedPicture* newer = refs_.newer;
  bool skip = false;
  switch (state_.pictureCodingType) {
    case kPictureP:
      skip = loop_.skipCount >= 4 || !newer || newer->skipped;
      break;
    case kPictureB:
      skip = loop_.skipCount > 0 || !older || older->skipped || !newer || newer->skipped;
      break;
    default:
      break;
  }
  if (skip) {
    loop_.skipThisPicture = true;
    --loop_.skipCount;
  }
}

bool Decoder::StartPicture() {
  loop_.pictureInProgress = true;
  if (state_.secondField && !IsFieldPicture(state_)) {
    // A frame picture after a lone first field is no second field: it starts
    // a picture of its own.
    state_.secondField = 0;
    loop_.skipThisPicture = false;
    DecideSkip();
  }
  const int type = state_.pictureCodingType;
  DecodedPicture* record = nullptr;
  if (state_.secondField) {
    if (!refs_.current || !refs_.firstFieldOpen)
      loop_.skipThisPicture = true;
    else
      record = refs_.current;
    refs_.firstFieldOpen = false;
  } else {
    DecodedPicture* current = refs_.current;
    if (current && current->pictureCodingType == kPictureB && !current->delivered) {
      current->skipped = true;
      PictureStore::ReleasePicture(current);
      refs_.current = nullptr;
    }
    record = store_.AllocatePicture(state_.codedWidth, state_.codedHeight);
    if (!record) {
      InitDecoder(cpuFlags_);
      return false;
    }
    refs_.current = record;
    if (type != kPictureB) {
      PictureStore::ReleasePicture(refs_.older);
      refs_.older = refs_.newer;
      refs_.newer = record;
      // The older reference precedes everything that follows in display order.
      if (refs_.older && !refs_.older->delivered) Deliver(*refs_.older);
    }
    record->skipped = loop_.skipThisPicture;
    record->delivered = false;
    record->pts = loop_.runningPts;
    SetStamp(record, pictureStamp_);
    pictureStamp_.reset();
    record->arrivalTime = loop_.arrivalTime;
    record->visibleWidth = state_.horizontalSize;
    record->visibleHeight = state_.verticalSize;
    record->aspectRatioCode = state_.aspectRatioCode;
    record->frameRateCode = state_.frameRateCode;
    record->progressiveSequence = state_.progressiveSequence;
    // Field pictures code top_field_first as 0: the field that comes first
    // in the stream is shown first.
    record->topFieldFirst = IsFieldPicture(state_) ? state_.pictureStructure == kTopField : state_.topFieldFirst;
    record->repeatFirstField = state_.repeatFirstField;
    record->progressiveFrame = state_.progressiveFrame;
    record->mpeg1 = state_.mpeg1;
    record->pictureCodingType = type;
    refs_.firstFieldOpen = IsFieldPicture(state_);
  }

  bool missing = !refs_.older || !refs_.newer;
  // The second field of a frame whose first field is intra may predict from
  // that first field alone, so it needs no older reference.
  if (state_.secondField && type == kPictureP && record && refs_.newer == record) missing = false;
  // Intra (I and D) pictures need no reference; coding types outside I, P, B
  // and D cannot be decoded.
  const bool intra = type == kPictureI || type == kPictureD;
  const bool undecodable = type < kPictureI || type > kPictureD;
  if ((!intra && missing) || undecodable) {
    loop_.skipThisPicture = true;
    if (record) record->skipped = true;
  }
  if (!loop_.skipThisPicture) SetReferencePlanes();
  return true;
}

void Decoder::SetReferencePlanes() {
  const DecodedPicture* current = refs_.current;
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
  const DecodedPicture* forward = type == kPictureB || type == kPictureP ? refs_.older : nullptr;
  const DecodedPicture* backward = type == kPictureB ? refs_.newer : nullptr;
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

int Decoder::EndPicture(uint8_t nextCode) {
  if (!loop_.pictureInProgress || !(nextCode == kPictureStartCode || nextCode >= kFirstNonSliceCode)) return 0;
  loop_.pictureInProgress = false;
  DecodeCollectedSlices();
  DecodedPicture* current = refs_.current;
  if (!current || (IsFieldPicture(state_) && !state_.secondField)) return 1;
  if (current->pictureCodingType == kPictureB && !current->delivered) {
    Deliver(*current);
    PictureStore::ReleasePicture(current);
    refs_.current = nullptr;
  }
  DecodedPicture* newer = refs_.newer;
  if ((nextCode == kSequenceEndCode || nextCode == kGroupCode) && newer && !newer->delivered) Deliver(*newer);
  return 1;
}

void Decoder::CollectSlice(uint8_t code, std::span<const uint8_t> unit) {
  sliceThreads_->Add(code, unit);
  // A picture of very many slices is decoded in batches, in stream order.
  if (sliceThreads_->full()) DecodeCollectedSlices();
}

void Decoder::DecodeCollectedSlices() {
  if (sliceThreads_ && sliceThreads_->pending()) sliceThreads_->Decode(state_, *kernels_, *refs_.current);
}

void Decoder::SetStamp(const DecodedPicture* record, std::optional<int64_t> stamp) {
  std::erase_if(stamps_, [record](const auto& entry) { return entry.first == record; });
  if (stamp) stamps_.emplace_back(record, *stamp);
}

void Decoder::Deliver(DecodedPicture& picture) {
  picture.duration = FrameDuration(picture.frameRateCode, picture.repeatFirstField);
  const auto stamped = std::find_if(stamps_.begin(), stamps_.end(),
                                    [&picture](const auto& entry) { return entry.first == &picture; });
  if (stamped != stamps_.end()) {
    loop_.runningPts = stamped->second;
    stamps_.erase(stamped);
  }
  picture.pts = loop_.runningPts;
  loop_.runningPts += picture.duration;
  picture.displayIndex = loop_.pictureCounter++;
  if (!picture.skipped) loop_.skipCount = sink_ ? sink_->DeliverStamped(picture) : 0;
  picture.delivered = true;
}

int Decoder::Flush() {
  // Close the unit being collected as if the sequence ended after it.
  const int completed = FinishUnit(context_, *this, kSequenceEndCode);
  DecodedPicture* current = refs_.current;
  if (current && current->pictureCodingType == kPictureB && !current->delivered) {
    // A B frame that lacks its second field is not shown.
    current->skipped = true;
    PictureStore::ReleasePicture(current);
    refs_.current = nullptr;
  }
  if (refs_.newer && !refs_.newer->delivered) Deliver(*refs_.newer);
  refs_.firstFieldOpen = false;
  return completed;
}

}  // namespace kovalmo

#include "decoder/slice.h"

#include <algorithm>
#include <cstring>

#include "decoder/vlc_tables.h"

namespace kovalmo {
namespace {

using namespace vlc;

enum MotionType : int { kMotionNone = 0, kMotionField = 1, kMotionFrame = 2, kMotion16x8 = 2, kMotionDualPrime = 3 };

// The read position may pass the unit's end by this many bytes (inside the
// zero padding) before the slice stops.
constexpr ptrdiff_t kReadAhead = 4;

inline int Saturate(int v) { return std::clamp(v, -2048, 2047); }

// Wraps a reconstructed vector component into the range of r-size `r`.
inline int Wrap(int v, int r) {
  const int limit = 16 << r;
  if (v >= limit) return v - 2 * limit;
  if (v < -limit) return v + 2 * limit;
  return v;
}

// Gives the sign of `sign` (0 or -1) to a magnitude.
inline int Signed(int magnitude, int sign) { return (magnitude ^ sign) - sign; }

enum class Rules { Mpeg2Intra, Mpeg2NonIntra, Mpeg1Intra, Mpeg1NonIntra };

// Inverse quantisation of one coefficient magnitude.
template <Rules R>
inline int Reconstruct(int level, int weightTimesScale) {
  if constexpr (R == Rules::Mpeg2Intra) return (level * weightTimesScale) >> 4;
  if constexpr (R == Rules::Mpeg2NonIntra) return ((2 * level + 1) * weightTimesScale) >> 5;
  int v;
  if constexpr (R == Rules::Mpeg1Intra)
    v = (level * weightTimesScale) >> 4;
  else
    v = ((2 * level + 1) * weightTimesScale) >> 5;
  // MPEG-1 keeps every coefficient odd: even values move one step toward zero.
  return v ? ((v - 1) | 1) : 0;
}

class SliceDecoder {
 public:
  SliceDecoder(const StreamState& params, SliceContext& context, const DspKernels& kernels,
               DecodedPicture& picture, std::span<const uint8_t> unit)
      : p_(params),
        c_(context),
        b_(context.bits),
        kernels_(kernels),
        picture_(picture),
        unit_(unit.data()),
        end_(unit.data() + unit.size() + kReadAhead) {}

  void Run(int sliceCode) {
    if (!Start(sliceCode)) return;
    for (;;) {
      if (!Place()) return;
      Macroblock();
      if (b_.Position() > end_) return;
      const int increment = AddressIncrement();
      if (increment == 0) return;
      x_ += 16;
      for (int k = 1; k < increment; ++k) {
        if (!Place()) return;
        SkippedMacroblock();
        x_ += 16;
      }
    }
  }

  SliceDecoder(const SliceDecoder&) = delete;
  SliceDecoder& operator=(const SliceDecoder&) = delete;

 private:
  bool Start(int sliceCode) {
    width_ = picture_.width;
    height_ = picture_.height;
    mpeg1_ = p_.mpeg1 != 0;
    type_ = p_.pictureCodingType;
    fieldPicture_ = !mpeg1_ && p_.pictureStructure != kFramePicture;
    bottomField_ = fieldPicture_ && p_.pictureStructure == kBottomField;
    pictureStride_ = fieldPicture_ ? 2 * width_ : width_;
    rowLimit_ = fieldPicture_ ? height_ / 2 : height_;
    c_.mbRowY = 16 * (sliceCode - 1);
    if (width_ < 16 || c_.mbRowY + 16 > rowLimit_ || !picture_.planes[0]) return false;

    const ptrdiff_t lumaStart = (bottomField_ ? width_ : 0) + ptrdiff_t{c_.mbRowY} * pictureStride_;
    const ptrdiff_t chromaStart = (bottomField_ ? width_ / 2 : 0) + ptrdiff_t{c_.mbRowY / 2} * (pictureStride_ / 2);
    dest_[0] = picture_.planes[0] + lumaStart;
    dest_[1] = picture_.planes[1] + chromaStart;
    dest_[2] = picture_.planes[2] + chromaStart;
    fieldDctRow_ = (c_.mbRowY / 16) * (width_ / 16);

    const auto rsize = [](int r) { return std::clamp(r, 0, 8); };
    if (mpeg1_) {
      rsize_[0][0] = rsize_[0][1] = rsize(p_.forwardRSize);
      rsize_[1][0] = rsize_[1][1] = rsize(p_.backwardRSize);
      fullPel_[0] = p_.forwardVRSize & 1;
      fullPel_[1] = p_.backwardVRSize & 1;
    } else {
      rsize_[0][0] = rsize(p_.forwardRSize);
      rsize_[0][1] = rsize(p_.forwardVRSize);
      rsize_[1][0] = rsize(p_.backwardRSize);
      rsize_[1][1] = rsize(p_.backwardVRSize);
    }
    ResetMotionPredictors();
    ResetDcPredictors();
    directions_ = 0;

    const uint8_t* const scan = p_.scanTable->data();
    for (size_t i = 0; i < 64; ++i) {
      intraScanMatrix_[i] = p_.intraMatrix[scan[i]];
      nonIntraScanMatrix_[i] = p_.nonIntraMatrix[scan[i]];
    }
    b_.Load(unit_);
    SetQuantiser(static_cast<int>(b_.Get(5)));
    b_.Need32();
    // intra_slice_flag with its byte, then extra_information_slice bytes.
    while (b_.Peek(1) && b_.Position() <= end_) {
      b_.Skip(9);
      b_.Need32();
    }
    b_.Skip(1);
    const int increment = AddressIncrement();
    if (increment == 0) return false;
    x_ = 16 * (increment - 1);
    return true;
  }

  // Brings x_ into the row; MPEG-1 slices continue on the following rows.
  bool Place() {
    if (x_ < width_) return true;
    if (!mpeg1_) return false;
    const int rows = x_ / width_;
    x_ -= rows * width_;
    if (rows > (rowLimit_ - 16 - c_.mbRowY) / 16) return false;
    c_.mbRowY += 16 * rows;
    dest_[0] += ptrdiff_t{16} * rows * pictureStride_;
    dest_[1] += ptrdiff_t{8} * rows * (pictureStride_ / 2);
    dest_[2] += ptrdiff_t{8} * rows * (pictureStride_ / 2);
    fieldDctRow_ += rows * (width_ / 16);
    return true;
  }

  // macroblock_address_increment with escapes and stuffing; 0 ends the slice.
  int AddressIncrement() {
    int total = 0;
    for (;;) {
      b_.Need32();
      const uint32_t w = b_.Peek(32);
      if (w >= 0x10000000) {
        const ValueLength e = kAddressIncrement5[w >> 27];
        b_.Skip(e.length);
        return total + e.value;
      }
      if (w >= 0x03000000) {
        const ValueLength e = kAddressIncrement11[(w >> 21) - 24];
        b_.Skip(e.length);
        return total + e.value;
      }
      const uint32_t code = w >> 21;
      if (code == kAddressEscape)
        total += 33;
      else if (code != kAddressStuffing)
        return 0;
      b_.Skip(11);
    }
  }

  void SetQuantiser(int code) {
    const int scale = p_.qScaleType ? kNonLinearQuantiserScale[code & 31] : 2 * code;
    for (size_t i = 0; i < 64; ++i) {
      intraWeights_[i] = intraScanMatrix_[i] * scale;
      nonIntraWeights_[i] = nonIntraScanMatrix_[i] * scale;
    }
  }
  void ResetDcPredictors() {
    const auto reset = static_cast<int16_t>(1 << (7 + p_.intraDcPrecision));
    c_.dcPredictor = {reset, reset, reset};
  }
  void ResetMotionPredictors() { std::memset(c_.pmv, 0, sizeof c_.pmv); }

  // ---- Macroblocks -------------------------------------------------------

  void Macroblock() {
    b_.Need32();
    uint32_t flags = 0;
    const uint32_t w = b_.Peek(32);
    switch (type_) {
      case kPictureI: {
        const FlagsLength e = kMbTypeI[w >> 31];
        flags = e.flags;
        b_.Skip(e.length);
        break;
      }
      case kPictureP: {
        const FlagsLength e = kMbTypeP[w >> 27];
        flags = e.flags;
        b_.Skip(e.length);
        break;
      }
      case kPictureB: {
        const FlagsLength e = kMbTypeB[w >> 26];
        flags = e.flags;
        b_.Skip(e.length);
        break;
      }
      case kPictureD:
        flags = kMbIntra;
        b_.Skip(1);
        break;
      default:
        break;
    }
    const uint32_t motion = flags & (kMbForward | kMbBackward);
    int motionType = kMotionNone;
    if (fieldPicture_) {
      if (motion) motionType = static_cast<int>(b_.Get(2));
    } else if (p_.framePredFrameDct) {
      if (motion) motionType = kMotionFrame;
    } else {
      if (motion) motionType = static_cast<int>(b_.Get(2));
      if (flags & (kMbIntra | kMbPattern)) flags |= b_.Get(1) ? kMbFieldDct : 0;
    }
    if (flags & kMbQuant) SetQuantiser(static_cast<int>(b_.Get(5)));

    const bool fieldDct = flags & kMbFieldDct;
    if (fieldDct) {
      picture_.fieldDctMap[static_cast<size_t>(fieldDctRow_ + x_ / 16)] = 1;
      ++picture_.fieldDctCount;
    }

    if (flags & kMbIntra) {
      if (p_.concealmentVectors && !mpeg1_)
        ConcealmentVector();
      else
        ResetMotionPredictors();
      directions_ = 0;
      if (mpeg1_)
        IntraBlocks<Rules::Mpeg1Intra>(kDctShortZero, fieldDct);
      else if (p_.intraVlcFormat)
        IntraBlocks<Rules::Mpeg2Intra>(kDctShortOne, fieldDct);
      else
        IntraBlocks<Rules::Mpeg2Intra>(kDctShortZero, fieldDct);
      if (type_ == kPictureD) {
        b_.Need32();
        b_.Skip(1);  // end_of_macroblock
      }
      return;
    }

    if (mpeg1_) {
      if (flags & kMbForward) Mpeg1Motion(0, Put());
      if (flags & kMbBackward) Mpeg1Motion(1, (flags & kMbForward) ? Average() : Put());
    } else {
      if (flags & kMbForward) Mpeg2Motion(0, motionType, Put());
      if (flags & kMbBackward) Mpeg2Motion(1, motionType, (flags & kMbForward) ? Average() : Put());
    }
    if (!motion && type_ == kPictureP) {
      ResetMotionPredictors();
      ZeroPrediction();
    }
    directions_ = motion;

    if (flags & kMbPattern) {
      b_.Need32();
      const uint32_t cw = b_.Peek(32);
      const ValueLength e = cw >= 0x20000000 ? kCodedBlockPattern7[cw >> 25] : kCodedBlockPattern9[cw >> 23];
      b_.Skip(e.length);
      if (mpeg1_)
        NonIntraBlocks<Rules::Mpeg1NonIntra>(e.value, fieldDct);
      else
        NonIntraBlocks<Rules::Mpeg2NonIntra>(e.value, fieldDct);
    }
    ResetDcPredictors();
  }

  void SkippedMacroblock() {
    ResetDcPredictors();
    if (type_ == kPictureP) {
      ResetMotionPredictors();
      ZeroPrediction();
    } else if (type_ == kPictureB) {
      const McFunction* table = Put();
      for (int dir = 0; dir < 2; ++dir) {
        if (!(directions_ & (dir ? kMbBackward : kMbForward))) continue;
        int mvx = c_.pmv[dir][0][0];
        int mvy = c_.pmv[dir][0][1];
        if (mpeg1_) {
          mvx *= 1 + fullPel_[dir];
          mvy *= 1 + fullPel_[dir];
        }
        if (fieldPicture_)
          PredictWhole(table, SameParity(dir), mvx, mvy, FieldStride(), height_ / 2);
        else
          PredictWhole(table, Top(dir), mvx, mvy, width_, height_);
        table = Average();
      }
    }
  }

  // ---- Motion ------------------------------------------------------------

  const McFunction* Put() const { return &kernels_.mc[0]; }
  const McFunction* Average() const { return &kernels_.mc[kMcAverage]; }
  ptrdiff_t FieldStride() const { return 2 * ptrdiff_t{width_}; }
  const std::array<const uint8_t*, 3>& Top(int dir) const { return dir ? p_.backwardTop : p_.forwardTop; }
  const std::array<const uint8_t*, 3>& Bottom(int dir) const { return dir ? p_.backwardBottom : p_.forwardBottom; }
  const std::array<const uint8_t*, 3>& Field(int dir, int select) const {
    return select ? Bottom(dir) : Top(dir);
  }
  const std::array<const uint8_t*, 3>& SameParity(int dir) const { return Field(dir, bottomField_); }

  // P macroblock without motion: zero vector from the forward frame, or from
  // the field of the same parity.
  void ZeroPrediction() {
    if (fieldPicture_)
      PredictWhole(Put(), SameParity(0), 0, 0, FieldStride(), height_ / 2);
    else
      PredictWhole(Put(), Top(0), 0, 0, width_, height_);
  }

  // One prediction into the current macroblock. The vector is clamped so that
  // every sample read (with the half-pel neighbours) lies inside the reference
  // frame or field of `refHeight` lines; vectors that stay inside are unchanged.
  [[gnu::always_inline]] void PredictAt(const McFunction* table, const std::array<const uint8_t*, 3>& ref, int y,
                                       int half, ptrdiff_t destOffset, int mvx, int mvy, ptrdiff_t stride, int rows,
                                       int refHeight) {
    if (!ref[0]) return;
    mvx = std::clamp(mvx, -2 * x_, 2 * (width_ - 16 - x_));
    mvy = std::clamp(mvy, -2 * y, 2 * (refHeight - rows - y));
    PredictMacroblock(table, x_, y, half, 0, destOffset, mvx, mvy, dest_, ref.data(), stride, rows);
  }
  [[gnu::noinline]] void Predict(const McFunction* table, const std::array<const uint8_t*, 3>& ref, int y, int half,
                                 ptrdiff_t destOffset, int mvx, int mvy, ptrdiff_t stride, int rows, int refHeight) {
    PredictAt(table, ref, y, half, destOffset, mvx, mvy, stride, rows, refHeight);
  }
  // The usual case, all 16 lines of the macroblock from one frame or field,
  // with the constant arguments folded in.
  [[gnu::noinline]] void PredictWhole(const McFunction* table, const std::array<const uint8_t*, 3>& ref, int mvx,
                                      int mvy, ptrdiff_t stride, int refHeight) {
    PredictAt(table, ref, c_.mbRowY, 0, 0, mvx, mvy, stride, 16, refHeight);
  }

  // motion_code, motion_residual: the difference to the predictor; at most
  // 19 bits in all, so one Need32 covers them.
  int MotionDelta(int r) {
    b_.Need32();
    const uint32_t w = b_.Peek(32);
    if (w & 0x80000000) {
      b_.Skip(1);
      return 0;
    }
    const ValueLength e = w >= 0x10000000 ? kMotionCode4[w >> 28] : kMotionCode10[w >> 22];
    b_.Skip(e.length);
    const int sign = -static_cast<int>(b_.Get(1));
    int delta = e.value;
    if (r) delta = (delta << r) + static_cast<int>(b_.Get(r));
    return Signed(delta + 1, sign);
  }

  int DualPrimeDelta() {
    b_.Need32();
    if (!b_.Peek(1)) {
      b_.Skip(1);
      return 0;
    }
    const int v = (b_.Peek(2) & 1) ? -1 : 1;
    b_.Skip(2);
    return v;
  }

  // One vector component from its predictor: the predictor plus the coded
  // difference, wrapped into the range of r-size `r`.
  int Component(int predictor, int r) { return Wrap(predictor + MotionDelta(r), r); }

  // motion_vertical_field_select: 0 the top field, 1 the bottom field.
  int FieldSelect() {
    b_.Need32();
    return static_cast<int>(b_.Get(1));
  }

  // A vector that both predictors of its direction take over.
  static void SetPredictors(int (&pmv)[2][2], int mvx, int mvy) {
    pmv[0][0] = pmv[1][0] = mvx;
    pmv[0][1] = pmv[1][1] = mvy;
  }

  // A dual-prime vector of the opposite parity: `v` scaled by the field
  // distance `m`/2 (rounded away from zero), plus the differential.
  static int DualPrimeScaled(int v, int m, int dm) { return ((m * v + (v > 0)) >> 1) + dm; }

  // Concealment vector of an intra macroblock: forward, frame or field, only
  // kept as the predictor.
  void ConcealmentVector() {
    if (fieldPicture_) FieldSelect();
    const int mvx = Component(c_.pmv[0][0][0], rsize_[0][0]);
    const int mvy = Component(c_.pmv[0][0][1], rsize_[0][1]);
    SetPredictors(c_.pmv[0], mvx, mvy);
    b_.Need32();
    b_.Skip(1);  // marker bit
  }

  // MPEG-1: one frame vector, in full pels when the picture header says so.
  void Mpeg1Motion(int dir, const McFunction* table) {
    int(&pmv)[2][2] = c_.pmv[dir];
    const int r = rsize_[dir][0];
    const int mvx = Component(pmv[0][0], r);
    const int mvy = Component(pmv[0][1], r);
    SetPredictors(pmv, mvx, mvy);
    const int scale = 1 + fullPel_[dir];
    PredictWhole(table, Top(dir), mvx * scale, mvy * scale, width_, height_);
  }

  void Mpeg2Motion(int dir, int motionType, const McFunction* table) {
    if (!fieldPicture_) {
      switch (motionType) {
        case kMotionFrame:
          FrameMotion(dir, table);
          break;
        case kMotionField:
          FieldMotionInFrame(dir, table);
          break;
        case kMotionDualPrime:
          DualPrimeInFrame(dir);
          break;
        default:  // reserved frame_motion_type
          break;
      }
      return;
    }
    switch (motionType) {
      case kMotionField:
        FieldMotion(dir, table);
        break;
      case kMotion16x8:
        Motion16x8(dir, table);
        break;
      case kMotionDualPrime:
        DualPrimeInField(dir);
        break;
      default:  // reserved field_motion_type
        break;
    }
  }

  // Frame picture, frame prediction: one vector for the whole macroblock.
  void FrameMotion(int dir, const McFunction* table) {
    int(&pmv)[2][2] = c_.pmv[dir];
    const int mvx = Component(pmv[0][0], rsize_[dir][0]);
    const int mvy = Component(pmv[0][1], rsize_[dir][1]);
    SetPredictors(pmv, mvx, mvy);
    PredictWhole(table, Top(dir), mvx, mvy, width_, height_);
  }

  // Frame picture, field prediction: the top and the bottom lines each from
  // a field of their own choice; vertical predictors are kept in frame units.
  void FieldMotionInFrame(int dir, const McFunction* table) {
    int(&pmv)[2][2] = c_.pmv[dir];
    for (int r = 0; r < 2; ++r) {
      const int select = FieldSelect();
      const int mvx = Component(pmv[r][0], rsize_[dir][0]);
      const int mvy = Component(pmv[r][1] >> 1, rsize_[dir][1]);
      pmv[r][0] = mvx;
      pmv[r][1] = mvy * 2;
      Predict(table, Field(dir, select), c_.mbRowY / 2, 0, r ? width_ : 0, mvx, mvy, FieldStride(), 8, height_ / 2);
    }
  }

  // Frame picture, dual prime: each field line set averages the same-parity
  // prediction with the scaled opposite-parity one.
  void DualPrimeInFrame(int dir) {
    int(&pmv)[2][2] = c_.pmv[dir];
    const int mvx = Component(pmv[0][0], rsize_[dir][0]);
    const int dmx = DualPrimeDelta();
    const int mvy = Component(pmv[0][1] >> 1, rsize_[dir][1]);
    const int dmy = DualPrimeDelta();
    SetPredictors(pmv, mvx, mvy * 2);
    // Opposite-parity vectors scaled by the field distance: 1 or 3 fields.
    const int nearM = p_.topFieldFirst ? 1 : 3;
    const int farM = p_.topFieldFirst ? 3 : 1;
    const int y = c_.mbRowY / 2;
    const int h = height_ / 2;
    const ptrdiff_t stride = FieldStride();
    Predict(Put(), Top(dir), y, 0, 0, mvx, mvy, stride, 8, h);
    Predict(Average(), Bottom(dir), y, 0, 0, DualPrimeScaled(mvx, nearM, dmx), DualPrimeScaled(mvy, nearM, dmy) - 1,
            stride, 8, h);
    Predict(Put(), Bottom(dir), y, 0, width_, mvx, mvy, stride, 8, h);
    Predict(Average(), Top(dir), y, 0, width_, DualPrimeScaled(mvx, farM, dmx), DualPrimeScaled(mvy, farM, dmy) + 1,
            stride, 8, h);
  }

  // Field picture, field prediction: one vector from a field of its choice.
  void FieldMotion(int dir, const McFunction* table) {
    int(&pmv)[2][2] = c_.pmv[dir];
    const int select = FieldSelect();
    const int mvx = Component(pmv[0][0], rsize_[dir][0]);
    const int mvy = Component(pmv[0][1], rsize_[dir][1]);
    SetPredictors(pmv, mvx, mvy);
    PredictWhole(table, Field(dir, select), mvx, mvy, FieldStride(), height_ / 2);
  }

  // Field picture, 16x8 prediction: the upper and lower halves each with a
  // vector and field of their own.
  void Motion16x8(int dir, const McFunction* table) {
    int(&pmv)[2][2] = c_.pmv[dir];
    for (int r = 0; r < 2; ++r) {
      const int select = FieldSelect();
      const int mvx = Component(pmv[r][0], rsize_[dir][0]);
      const int mvy = Component(pmv[r][1], rsize_[dir][1]);
      pmv[r][0] = mvx;
      pmv[r][1] = mvy;
      Predict(table, Field(dir, select), c_.mbRowY + 8 * r, r, 0, mvx, mvy, FieldStride(), 8, height_ / 2);
    }
  }

  // Field picture, dual prime: the same-parity prediction averaged with the
  // opposite-parity one, half a field away.
  void DualPrimeInField(int dir) {
    int(&pmv)[2][2] = c_.pmv[dir];
    const int mvx = Component(pmv[0][0], rsize_[dir][0]);
    const int dmx = DualPrimeDelta();
    const int mvy = Component(pmv[0][1], rsize_[dir][1]);
    const int dmy = DualPrimeDelta();
    SetPredictors(pmv, mvx, mvy);
    const int h = height_ / 2;
    PredictWhole(Put(), SameParity(dir), mvx, mvy, FieldStride(), h);
    PredictWhole(Average(), Field(dir, !bottomField_), DualPrimeScaled(mvx, 1, dmx),
                 DualPrimeScaled(mvy, 1, dmy) + (bottomField_ ? 1 : -1), FieldStride(), h);
  }

  // ---- Blocks ------------------------------------------------------------

  // A copy of a zero block compiles to a few vector stores.
  void ClearBlock() {
    alignas(16) static constexpr int16_t kZeroBlock[64] = {};
    std::memcpy(c_.coefficients.data(), kZeroBlock, sizeof kZeroBlock);
  }

  // dct_dc_size and dct_dc_differential of a luminance (0) or chrominance
  // (1, 2) block; at most 21 bits in all, so one Need32 covers them.
  static int DcDifference(BitWindow& b, int component) {
    b.Need32();
    const uint32_t w = b.Peek(32);
    ValueLength e;
    if (w < 0xF8000000)
      e = component ? kDcSizeChroma5[w >> 27] : kDcSizeLuma5[w >> 27];
    else
      e = component ? kDcSizeChroma10[(w >> 22) - 0x3E0] : kDcSizeLuma9[(w >> 23) - 0x1F0];
    b.Skip(e.length);
    const int size = e.value;
    if (size == 0) return 0;
    const int bits = static_cast<int>(b.Get(size));
    return (bits >> (size - 1)) ? bits : bits - (1 << size) + 1;
  }

  // Where the six blocks of the current macroblock go: with field DCT the
  // luma blocks hold alternate lines.
  struct BlockLayout {
    uint8_t* dest[6];
    ptrdiff_t stride[6];
  };
  BlockLayout Layout(bool fieldDct) const {
    const ptrdiff_t lumaStride = fieldDct ? 2 * pictureStride_ : pictureStride_;
    const ptrdiff_t chromaStride = pictureStride_ / 2;
    uint8_t* const luma = dest_[0] + x_;
    uint8_t* const lower = luma + (fieldDct ? pictureStride_ : 8 * pictureStride_);
    return {{luma, luma + 8, lower, lower + 8, dest_[1] + x_ / 2, dest_[2] + x_ / 2},
            {lumaStride, lumaStride, lumaStride, lumaStride, chromaStride, chromaStride}};
  }

  // The six blocks of an intra macroblock. The block loops are kept out of
  // line, with the bit window in registers for the whole macroblock: inlined
  // into the macroblock code they cost more instructions (measured).
  template <Rules R>
  [[gnu::noinline]] void IntraBlocks(const DctShortTable& shortTable, bool fieldDct) {
    const BlockLayout layout = Layout(fieldDct);
    BitWindow b = b_;
    for (size_t i = 0; i < 6; ++i) {
      const size_t component = i < 4 ? 0 : i - 3;
      int16_t& predictor = c_.dcPredictor[component];
      predictor = static_cast<int16_t>(predictor + DcDifference(b, static_cast<int>(component)));
      ClearBlock();
      c_.coefficients[0] = static_cast<int16_t>(Saturate(predictor * (1 << (3 - p_.intraDcPrecision))));
      int last = 0;
      if (R != Rules::Mpeg1Intra || type_ != kPictureD)
        last = DecodeCoefficients<R>(b, shortTable, intraWeights_, 0, c_.coefficients[0]);
      // Nothing after scan index 0 (raster 0 in both scans): a DC-only block.
      (last == 0 ? kernels_.idct.putDc : kernels_.idct.put)(c_.coefficients.data(), layout.dest[i], layout.stride[i]);
    }
    b_ = b;
  }

  // The coded blocks of a non-intra macroblock, by coded_block_pattern.
  template <Rules R>
  [[gnu::noinline]] void NonIntraBlocks(int pattern, bool fieldDct) {
    const BlockLayout layout = Layout(fieldDct);
    BitWindow b = b_;
    for (size_t i = 0; i < 6; ++i) {
      if (!(pattern & (32 >> i))) continue;
      ClearBlock();
      const int last = DecodeCoefficients<R>(b, kDctShortZero, nonIntraWeights_, -1, 0);
      (last <= 0 ? kernels_.idct.addDc : kernels_.idct.add)(c_.coefficients.data(), layout.dest[i], layout.stride[i]);
    }
    b_ = b;
  }

  // Decodes codes until the end of block, starting after scan index `index`
  // (-1 for a non-intra block, whose first code reads 1s as run 0, level 1).
  // `parity` carries the sum of the coefficients stored so far (mismatch
  // control). Returns the scan index of the last coefficient stored (`index`
  // if none).
  template <Rules R>
  int DecodeCoefficients(BitWindow& bits, const DctShortTable& shortTable, const int32_t* weights, int index,
                         int parity) {
    constexpr bool kMpeg1 = R == Rules::Mpeg1Intra || R == Rules::Mpeg1NonIntra;
    constexpr bool kIntra = R == Rules::Mpeg1Intra || R == Rules::Mpeg2Intra;
    // Three short codes are taken per refill; what remains of the 56 bits
    // covers the longest escape (28 bits) that may follow them.
    static_assert(56 - kDctShortBits * 2 >= 28);
    int16_t* const block = c_.coefficients.data();
    const uint8_t* const scan = p_.scanTable->data();
    BitWindow b = bits;
    // Pointer-sized, so that indexing needs no sign extension.
    ptrdiff_t i = index;
    // Stores magnitude `level` with sign `sign` (0 or -1) at scan index i.
    const auto store = [&](int level, int sign) {
      const int magnitude = Reconstruct<R>(level, weights[i]);
      const int v = Signed(std::min(magnitude, 2047 - sign), sign);
      block[scan[i]] = static_cast<int16_t>(v);
      parity ^= v;
    };
    const auto lookup = [&] { return shortTable[b.window >> (64 - kDctShortBits)]; };
    // One code of up to 10 bits and its sign; false (nothing read) for any other.
    const auto shortCode = [&](const DctShortEntry e) {
      const ptrdiff_t j = i + e.run;
      if (j > 63) return false;
      i = j;
      b.Skip(e.length);
      store(e.level, e.sign);
      return true;
    };
    b.Refill();
    const DctShortEntry* first = &shortTable[b.window >> (64 - kDctShortBits)];
    if constexpr (!kIntra) first = b.window >> 63 ? &kDctFirstOne[(b.window >> 62) & 1] : first;
    bool fast = shortCode(*first) && shortCode(lookup()) && shortCode(lookup());
    for (;;) {
      if (!fast) {
        const DctShortEntry e = lookup();
        if (e.run == kDctEnd || e.run < kDctEscape) {
          // End of block, a code outside the table, or a run past the block.
          b.Skip(e.length);
          break;
        }
        if (e.run == kDctEscape) {
          b.Skip(6);
          const ptrdiff_t j = i + b.Get(6) + 1;
          int value;
          if constexpr (kMpeg1) {
            value = b.PeekSigned(8);
            b.Skip(8);
            if (value == 0 || value == -128) value = static_cast<int>(b.Get(8)) + 2 * value;
          } else {
            value = b.PeekSigned(12);
            b.Skip(12);
          }
          if (j > 63) break;
          i = j;
          store(value < 0 ? -value : value, value < 0 ? -1 : 0);
        } else {
          // Codes of 12 to 16 bits.
          const uint32_t w = b.Peek(32);
          const DctEntry l = w >= 0x00800000 ? kDctLongTable.top13[w >> 19] : kDctLongTable.top16[w >> 16];
          const ptrdiff_t j = i + l.run;
          if (j > 63) {
            b.Skip(l.length + (l.run != kDctEnd));
            break;
          }
          i = j;
          const int sign = static_cast<int>(static_cast<int64_t>(b.window << l.length) >> 63);
          b.Skip(l.length + 1);
          store(l.level, sign);
        }
      }
      b.Refill();
      fast = shortCode(lookup()) && shortCode(lookup()) && shortCode(lookup());
    }
    if constexpr (!kMpeg1) block[63] = static_cast<int16_t>(block[63] ^ (~parity & 1));
    bits = b;
    return static_cast<int>(i);
  }

  const StreamState& p_;
  SliceContext& c_;
  BitWindow& b_;
  const DspKernels& kernels_;
  DecodedPicture& picture_;
  const uint8_t* const unit_;
  const uint8_t* const end_;

  int width_ = 0;
  int height_ = 0;
  bool mpeg1_ = false;
  int type_ = 0;
  bool fieldPicture_ = false;
  int bottomField_ = 0;  // a bottom field picture
  ptrdiff_t pictureStride_ = 0;
  int rowLimit_ = 0;
  int x_ = 0;
  uint8_t* dest_[3] = {};
  int fieldDctRow_ = 0;
  int rsize_[2][2] = {};
  int fullPel_[2] = {};
  uint32_t directions_ = 0;  // prediction directions of the last macroblock
  // Quantiser matrices in scan order, and multiplied by quantiser_scale.
  alignas(16) int32_t intraScanMatrix_[64] = {};
  alignas(16) int32_t nonIntraScanMatrix_[64] = {};
  alignas(16) int32_t intraWeights_[64] = {};
  alignas(16) int32_t nonIntraWeights_[64] = {};
};

}  // namespace

void DecodeSlice(const StreamState& params, SliceContext& context, const DspKernels& kernels, int sliceCode,
                 std::span<const uint8_t> unit, DecodedPicture& picture) {
  SliceDecoder decoder(params, context, kernels, picture, unit);
  decoder.Run(sliceCode);
}

}  // namespace kovalmo

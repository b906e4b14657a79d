// Builds small MPEG-1/MPEG-2 video streams unit by unit for the decoder tests.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/decoder.h"

namespace kovalmo::testing {

// Writes fields most significant bit first; Bytes() pads with zero bits.
class BitWriter {
 public:
  BitWriter& Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (pos_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() = static_cast<uint8_t>(bytes_.back() | ((value >> i) & 1) << (7 - pos_ % 8));
      ++pos_;
    }
    return *this;
  }
  // A code written as '0'/'1' characters.
  BitWriter& Code(const char* bits) {
    for (; *bits; ++bits)
      if (*bits == '0' || *bits == '1') Put(static_cast<uint32_t>(*bits - '0'), 1);
    return *this;
  }
  std::vector<uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int pos_ = 0;
};

struct Unit {
  uint8_t code;
  std::vector<uint8_t> payload;
  int64_t arrival = 0;  // arrival time of the sample that completes the unit
};

inline Unit SequenceHeader(int width, int height, int frameRateCode = 3, int aspectRatioCode = 1) {
  BitWriter w;
  w.Put(static_cast<uint32_t>(width), 12).Put(static_cast<uint32_t>(height), 12);
  w.Put(static_cast<uint32_t>(aspectRatioCode), 4);
  w.Put(static_cast<uint32_t>(frameRateCode), 4).Put(0x3FFFF, 18).Put(1, 1).Put(112, 10).Put(0, 1);
  w.Put(0, 1).Put(0, 1);  // default matrices
  return {0xB3, w.Bytes()};
}

// chroma_format 1 is 4:2:0, 2 is 4:2:2.
inline Unit SequenceExtension(int progressive, int chromaFormat = 1) {
  BitWriter w;
  w.Put(1, 4).Put(0x48, 8).Put(static_cast<uint32_t>(progressive), 1).Put(static_cast<uint32_t>(chromaFormat), 2);
  w.Put(0, 2).Put(0, 2);
  w.Put(0, 12).Put(1, 1).Put(0, 8).Put(0, 1).Put(0, 2).Put(0, 5);
  return {0xB5, w.Bytes()};
}

inline Unit GroupHeader() { return {0xB8, {0x00, 0x08, 0x00, 0x00}}; }
inline Unit SequenceEnd() { return {0xB7, {}}; }

// Picture header; MPEG-1 vectors use forward/backward_f_code 1, in half
// pels unless `fullPelForward`.
inline Unit PictureHeader(int type, int temporalReference = 0, bool fullPelForward = false) {
  BitWriter w;
  w.Put(static_cast<uint32_t>(temporalReference), 10).Put(static_cast<uint32_t>(type), 3).Put(0xFFFF, 16);
  if (type == kPictureP || type == kPictureB) w.Put(fullPelForward ? 1 : 0, 1).Put(1, 3);
  if (type == kPictureB) w.Put(0, 1).Put(1, 3);
  w.Put(0, 1);
  return {0x00, w.Bytes()};
}

struct CodingExtension {
  int structure = kFramePicture;
  int topFieldFirst = 1;
  int framePredFrameDct = 1;
  int repeatFirstField = 0;
  int progressiveFrame = 1;
  int concealmentVectors = 0;
};

// Picture coding extension with f_codes 1 (r-size 0) in every used direction.
inline Unit PictureCodingExtension(const CodingExtension& e) {
  BitWriter w;
  w.Put(8, 4).Put(1, 4).Put(1, 4).Put(1, 4).Put(1, 4);
  w.Put(0, 2).Put(static_cast<uint32_t>(e.structure), 2).Put(static_cast<uint32_t>(e.topFieldFirst), 1);
  w.Put(static_cast<uint32_t>(e.framePredFrameDct), 1).Put(static_cast<uint32_t>(e.concealmentVectors), 1);
  w.Put(0, 1).Put(0, 1).Put(0, 1);
  w.Put(static_cast<uint32_t>(e.repeatFirstField), 1).Put(1, 1).Put(static_cast<uint32_t>(e.progressiveFrame), 1);
  w.Put(0, 1);
  return {0xB5, w.Bytes()};
}

// A slice that starts the picture but codes no macroblock: quantiser scale,
// no extra information, then zeros (no address increment).
inline Unit EmptySlice(int row = 1) { return {static_cast<uint8_t>(row), {0x08, 0x00}}; }

// dct_dc_size_luminance code and the differential bits for `diff`.
inline void LumaDc(BitWriter& w, int diff) {
  static const char* const kSizes[] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
  int size = 0;
  for (int m = diff < 0 ? -diff : diff; m; m >>= 1) ++size;
  w.Code(kSizes[size]);
  if (size) w.Put(static_cast<uint32_t>(diff < 0 ? diff + (1 << size) - 1 : diff), size);
}

// One intra macroblock whose four luma blocks are flat at `luma` (the first
// block of the slice, predictor 128) and whose chroma is 128. D pictures carry
// no end of block but end the macroblock with a 1 bit.
inline void FlatIntraMacroblock(BitWriter& w, int luma, bool dPicture = false) {
  for (int block = 0; block < 6; ++block) {
    if (block == 0)
      LumaDc(w, luma - 128);
    else if (block < 4)
      w.Code("100");
    else
      w.Code("00");
    if (!dPicture) w.Code("10");
  }
  if (dPicture) w.Code("1");
}

// A slice of one row whose first macroblock is intra and flat at `luma`; the
// rest of the row is left undecoded.
inline Unit FlatIntraSlice(int row, int luma, int type = kPictureI) {
  BitWriter w;
  w.Put(1, 5).Put(0, 1).Code("1").Code("1");  // quantiser 1, address increment 1, intra
  FlatIntraMacroblock(w, luma, type == kPictureD);
  return {static_cast<uint8_t>(row), w.Bytes()};
}

// Concatenates units into a stream; `next` ends the last one.
inline std::vector<uint8_t> Join(const std::vector<Unit>& units) {
  std::vector<uint8_t> out;
  for (const Unit& u : units) {
    out.insert(out.end(), {0, 0, 1, u.code});
    out.insert(out.end(), u.payload.begin(), u.payload.end());
  }
  return out;
}

// Feeds each unit as its own sample (with the next unit's start code, so that
// the unit is handed over inside that sample with its arrival time).
inline void FeedUnits(Decoder& decoder, const std::vector<Unit>& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    std::vector<uint8_t> sample;
    if (i == 0) sample.insert(sample.end(), {0, 0, 1, units[0].code});
    sample.insert(sample.end(), units[i].payload.begin(), units[i].payload.end());
    if (i + 1 < units.size()) sample.insert(sample.end(), {0, 0, 1, units[i + 1].code});
    decoder.Feed(sample, 0, units[i].arrival);
  }
}

// Records every delivery; returns the scripted late counts in turn, then 0.
class RecordingSink : public StampingSink {
 public:
  struct Delivery {
    int64_t arrival;
    uint32_t displayIndex;
    int64_t pts;
    int32_t duration;
    int type;
    std::vector<uint8_t> luma;  // the coded luma plane
  };

  std::vector<Delivery> deliveries;
  std::vector<int> lateCounts;

 protected:
  int DeliverPicture(DecodedPicture& p) override {
    deliveries.push_back({p.arrivalTime, p.displayIndex, p.pts, p.duration, p.pictureCodingType,
                          std::vector<uint8_t>(p.planes[0], p.planes[0] + p.width * p.height)});
    const size_t n = deliveries.size() - 1;
    return n < lateCounts.size() ? lateCounts[n] : 0;
  }
};

// Decodes `units`, fed as one sample, with `threads` slice threads; returns
// every delivery.
inline std::vector<RecordingSink::Delivery> DecodeUnits(const std::vector<Unit>& units, int threads = 1) {
  Decoder decoder(0, threads);
  RecordingSink sink;
  decoder.SetPictureSink(&sink);
  decoder.SetDiagnostics(nullptr);
  decoder.Feed(Join(units));
  decoder.Flush();
  return sink.deliveries;
}

}  // namespace kovalmo::testing

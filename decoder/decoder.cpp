#include "decoder/decoder.h"

namespace kovalmo {

Decoder::Decoder(uint32_t cpuFlags) { InitDecoder(cpuFlags); }

void Decoder::InitDecoder(uint32_t cpuFlags) {
  state_ = StreamState{};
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
}

int Decoder::HandleUnit(DecoderContext& ctx, uint8_t code, std::span<const uint8_t> unit) {
  if (ctx.waitingForSequence && code != 0xB3) return 0;
  if (ctx.waitingForPicture && code >= 0x01 && code <= 0xAF) return 0;
  switch (code) {
    case 0x00:
      ParsePictureHeader(state_, unit);
      ctx.waitingForPicture = false;
      break;
    case 0xB2:
      HandleUserData(unit, captions_);
      break;
    case 0xB3:
      if (ParseSequenceHeader(state_, unit) == 0) ctx.waitingForSequence = false;
      ctx.skipCount = 0;
      break;
    case 0xB5:
      ParseExtension(state_, unit, diagnostics_);
      break;
    case 0xB8:
      ParseGroupHeader(state_, unit);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace kovalmo

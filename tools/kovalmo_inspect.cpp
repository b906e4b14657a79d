// kovalmo-inspect: prints what the unit scanner and header parsers find in an
// MPEG video elementary stream: sequence size, frame rate, MPEG-1 or MPEG-2,
// and the picture coding types in stream order.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/headers.h"
#include "decoder/scanner.h"

namespace {

// Codes outside 0 to 8 are answered before the table is indexed.
const char* FrameRateName(int code) {
  static const char* const names[] = {"forbidden", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
  return code >= 0 && code <= 8 ? names[code] : "reserved";
}

// Collects picture types as units arrive and prints them in runs, one run per distinct sequence
// description. state_ carries the parsed header fields from one unit to the next.
class Inspector : public kovalmo::UnitHandler {
 public:
  int HandleUnit(uint8_t code, std::span<const uint8_t> unit, uint8_t) override {
    switch (code) {
      case kovalmo::kSequenceHeaderCode:
        if (kovalmo::ParseSequenceHeader(state_, unit) != 0) {
          std::printf("sequence header without marker bit (ignored)\n");
          break;
        }
        // Printing waits for the next picture, because extension units after this header can still
        // change state_, which the description is built from.
        pendingSequence_ = true;
        break;
      case kovalmo::kExtensionCode:
        kovalmo::ParseExtension(state_, unit, diagnostics_);
        break;
      case kovalmo::kGroupCode: {
        kovalmo::GroupHeader group;
        kovalmo::ParseGroupHeader(unit, &group);
        ++groups_;
        break;
      }
      case kovalmo::kPictureStartCode:
        if (pendingSequence_) PrintSequence();
        kovalmo::ParsePictureHeader(state_, unit);
        // The mask keeps the index within the eight characters: types 1 to 4 give I, P, B and D,
        // and other values give "?".
        types_ += "?IPBD???"[state_.pictureCodingType & 7];
        ++pictures_;
        break;
      default:
        break;
    }
    return 0;
  }

  // Call once after the last unit. It also prints a sequence header that no picture followed.
  void Finish() {
    if (pendingSequence_) PrintSequence();
    FlushPictures();
    std::printf("%d pictures, %d groups of pictures\n", pictures_, groups_);
  }

 private:
  // Prints the sequence when it differs from the last one printed.
  void PrintSequence() {
    pendingSequence_ = false;
    const std::string line = Describe();
    // A repeated header with the same values prints nothing and leaves the run of picture types
    // unbroken. When the values differ, the pictures gathered so far are flushed first, so they
    // appear under their own sequence line.
    if (line == lastSequence_) return;
    FlushPictures();
    std::printf("%s", line.c_str());
    lastSequence_ = line;
  }
  std::string Describe() const {
    char text[256];
    std::snprintf(text, sizeof text, "sequence: %dx%d (coded %dx%d), %s, frame rate code %d (%s Hz), aspect code %d\n",
                state_.horizontalSize, state_.verticalSize, state_.codedWidth, state_.codedHeight,
                state_.mpeg1 ? "MPEG-1" : "MPEG-2", state_.frameRateCode, FrameRateName(state_.frameRateCode),
                state_.aspectRatioCode);
    return text;
  }
  void FlushPictures() {
    if (!types_.empty()) std::printf("pictures: %s\n", types_.c_str());
    types_.clear();
  }

  kovalmo::StreamState state_;
  kovalmo::Diagnostics diagnostics_;
  bool pendingSequence_ = false;
  std::string lastSequence_;
  std::string types_;
  int pictures_ = 0;
  int groups_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kovalmo-inspect INPUT.m2v\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kovalmo-inspect: cannot open %s\n", argv[1]);
    return 1;
  }
  kovalmo::DecoderContext scanner;
  Inspector inspector;
  std::vector<char> buffer(1 << 16);
  // A short final block makes read fail, but gcount is still above 0, so the block is scanned; the
  // next read yields 0 bytes and ends the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    kovalmo::ScanUnits(scanner, inspector,
                       std::span(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(in.gcount())));
  }
  // Runs before inspector.Finish(), so that a unit still open at the end of the file can be
  // counted in the totals.
  kovalmo::FinishUnit(scanner, inspector, kovalmo::kSequenceEndCode);
  inspector.Finish();
  return 0;
}

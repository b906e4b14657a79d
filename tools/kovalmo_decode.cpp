// kovalmo-decode: decodes an MPEG-1/MPEG-2 video elementary stream, or the
// first video stream of a program stream, and writes the visible area of
// every shown picture in display order as Y4M, raw I420, one MD5 line per
// picture, or nothing (for timing).
//
//   kovalmo-decode [--cpu-flags N|auto] [--threads N] [--format y4m|i420|md5|null] [-o FILE] INPUT
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder/aspect.h"
#include "decoder/decoder.h"
#include "decoder/demux/program_stream.h"
#include "decoder/dsp/cpu.h"
#include "tools/md5.h"

namespace {

enum class Format { Y4m, I420, Md5, Null };

struct Options {
  std::optional<uint32_t> cpuFlags;  // none = detect
  int threads = 1;                   // slice-decoding threads
  Format format = Format::Y4m;
  std::string output = "-";
  std::string input;
};

const char kUsage[] =
    "usage: kovalmo-decode [--cpu-flags N|auto] [--threads N] [--format y4m|i420|md5|null] [-o FILE] INPUT\n";
constexpr int kMaxThreads = 16;

// Ends the program with code 1 for a failure at run time or 2 for a mistake on the command line.
// Since it never returns, callers need no error path after it.
[[noreturn]] void Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "kovalmo-decode: %s\n", message.c_str());
  std::exit(code);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the current option and moves i onto it, so the loop does not read
    // it again as an option or INPUT. A value may itself start with "-", which lets "-o -" select
    // standard output.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail("option " + arg + " needs a value\n" + kUsage, 2);
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--cpu-flags") {
      const std::string v = value();
      if (v == "auto") {
        o.cpuFlags.reset();
      } else {
        char* end = nullptr;
        errno = 0;
        // Base 0 accepts decimal, hexadecimal and octal: "16", "0x10" and "020" all give 16.
        // Trailing characters show in *end and overflow in errno, which strtoul never clears,
        // hence the reset above. An empty value leaves *end at zero too, so it has its own test.
        const unsigned long flags = std::strtoul(v.c_str(), &end, 0);
        if (v.empty() || *end || errno || flags > 0xFFFFFFFFul) Fail("--cpu-flags takes a number or \"auto\", not '" + v + "'", 2);
        o.cpuFlags = static_cast<uint32_t>(flags);
      }
    } else if (arg == "--threads") {
      const std::string v = value();
      char* end = nullptr;
      errno = 0;
      const long threads = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || errno || threads < 1 || threads > kMaxThreads)
        Fail("--threads takes a number from 1 to " + std::to_string(kMaxThreads) + ", not '" + v + "'", 2);
      o.threads = static_cast<int>(threads);
    } else if (arg == "--format") {
      const std::string v = value();
      if (v == "y4m") o.format = Format::Y4m;
      else if (v == "i420") o.format = Format::I420;
      else if (v == "md5") o.format = Format::Md5;
      else if (v == "null") o.format = Format::Null;
      else Fail("unknown format '" + v + "' (y4m, i420, md5 or null)", 2);
    } else if (arg == "-o") {
      o.output = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short to match here and counts as INPUT.
      Fail("unknown option '" + arg + "'\n" + kUsage, 2);
    } else if (haveInput) {
      Fail("only one INPUT may be given\n" + std::string(kUsage), 2);
    } else {
      o.input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) Fail(std::string("no INPUT given\n") + kUsage, 2);
  return o;
}

// Y4M frame-rate field from the MPEG code.
std::string Y4mRate(int code) {
  // Index 0 doubles as the fallback: code 4 gives 30000:1001, while 0 or 9 gives 25:1.
  static const char* const rates[] = {"25:1",    "24000:1001", "24:1", "25:1",       "30000:1001",
                                      "30:1",    "50:1",       "60000:1001", "60:1"};
  return code >= 1 && code <= 8 ? rates[code] : rates[0];
}

// Writes each shown picture as it is delivered.
class PictureWriter : public kovalmo::StampingSink {
 public:
  PictureWriter(Format format, std::FILE* out) : format_(format), out_(out) {}

  uint32_t shown() const { return shown_; }
  uint32_t notWritten() const { return notWritten_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool failed() const { return failed_; }

 protected:
  // Returns 0 on every path, so a stop is signalled through failed(), which main checks after each
  // chunk. Until then the decoder may deliver more pictures from the same chunk; these are only
  // counted.
  int DeliverPicture(kovalmo::DecodedPicture& p) override {
    if (failed_) {
      ++notWritten_;
      return 0;
    }
    const int w = p.visibleWidth;
    const int h = p.visibleHeight;
    if (format_ == Format::Y4m) {
      // shown_ is still 0 only for the first picture, as it is raised further down. That picture
      // fixes the size in the header, and the later ones are compared with width_ and height_.
      if (shown_ == 0) {
        WriteY4mHeader(p);
      } else if (w != width_ || h != height_) {
        // A Y4M file holds pictures of one size: stop before the first picture
        // that would not match its header.
        std::fprintf(stderr,
                     "kovalmo-decode: the picture size changes from %dx%d to %dx%d at picture %u; Y4M holds one "
                     "size, so the output ends here (use --format i420 or md5)\n",
                     width_, height_, w, h, p.displayIndex);
        failed_ = true;
        ++notWritten_;
        return 0;
      }
      std::fputs("FRAME\n", out_);
    }
    // Counted before the Null format returns, so timing runs report their pictures and size as
    // well.
    ++shown_;
    width_ = w;
    height_ = h;
    if (format_ == Format::Null) return 0;
    kovalmo::Md5 md5;
    // Steps by the stride but takes only the visible columns, so padding to the right of the
    // picture reaches neither the file nor the checksum.
    const auto rows = [&](const uint8_t* plane, int stride, int cols, int lines) {
      for (int y = 0; y < lines; ++y) {
        const uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
        if (format_ == Format::Md5)
          md5.Update(std::span<const uint8_t>(row, static_cast<size_t>(cols)));
        else
          std::fwrite(row, 1, static_cast<size_t>(cols), out_);
      }
    };
    rows(p.planes[0], p.width, w, h);
    // Chroma has half the luma size in both directions, rounded up so that an odd edge keeps its
    // samples: 719x575 luma gives 360x288 chroma.
    rows(p.planes[1], p.width / 2, (w + 1) / 2, (h + 1) / 2);
    rows(p.planes[2], p.width / 2, (w + 1) / 2, (h + 1) / 2);
    if (format_ == Format::Md5) std::fprintf(out_, "%u %s\n", p.displayIndex, md5.HexDigest().c_str());
    return 0;
  }

 private:
  void WriteY4mHeader(const kovalmo::DecodedPicture& p) {
    // The header is written once, so the field order of the first picture stands for the whole
    // file.
    const char interlace = p.mpeg1 || p.progressiveSequence ? 'p' : (p.topFieldFirst ? 't' : 'b');
    const kovalmo::SampleAspect aspect =
        kovalmo::SampleAspectRatio(p.aspectRatioCode, p.mpeg1, p.visibleWidth, p.visibleHeight);
    // MPEG-1 sites chroma between the luma samples, MPEG-2 beside the left one.
    std::fprintf(out_, "YUV4MPEG2 W%d H%d F%s I%c A%d:%d %s\n", p.visibleWidth, p.visibleHeight,
                 Y4mRate(p.frameRateCode).c_str(), interlace, aspect.num, aspect.den,
                 p.mpeg1 ? "C420jpeg" : "C420mpeg2");
  }

  Format format_;
  std::FILE* out_;
  uint32_t shown_ = 0;
  uint32_t notWritten_ = 0;  // delivered after the output had to stop
  int width_ = 0;
  int height_ = 0;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);

  std::ifstream in(options.input, std::ios::binary);
  if (!in) Fail("cannot open " + options.input + ": " + std::strerror(errno));

  std::FILE* out = stdout;
  if (options.output != "-") {
    out = std::fopen(options.output.c_str(), "wb");
    if (!out) Fail("cannot write " + options.output + ": " + std::strerror(errno));
  }
  // Static because the stream uses this buffer until it is closed, and standard output is closed
  // only after main has returned. setvbuf has to come before the first write.
  static char outBuffer[1 << 20];
  std::setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer);

  // An explicit 0 counts as a given value and is passed on; only an absent value or "auto" leads
  // to detection.
  const uint32_t flags = options.cpuFlags ? *options.cpuFlags : kovalmo::DetectCpuFeatures();
  auto decoder = std::make_unique<kovalmo::Decoder>(flags, options.threads);
  PictureWriter writer(options.format, out);
  decoder->SetPictureSink(&writer);
  decoder->SetDiagnostics([](kovalmo::DiagnosticStream stream, std::string_view text) {
    // Errors go to stderr; the per-field notices would flood it.
    if (stream == kovalmo::DiagnosticStream::Error)
      std::fprintf(stderr, "kovalmo-decode: %.*s", static_cast<int>(text.size()), text.data());
  });

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> chunk(1 << 20);
  std::optional<kovalmo::ProgramStreamDemuxer> demuxer;
  bool first = true;
  // The last read usually comes up short and sets the stream's fail state, yet its bytes are still
  // processed below; the loop test then ends the loop.
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    const std::span<const uint8_t> data(chunk.data(), got);
    // The first chunk alone decides the kind of input. For a program stream the demuxer is created
    // and passes video payload to the decoder; otherwise demuxer stays empty and every chunk goes
    // to the decoder directly.
    if (first) {
      first = false;
      if (kovalmo::LooksLikeProgramStream(data))
        demuxer.emplace([&](std::span<const uint8_t> payload) { decoder->Feed(payload); });
    }
    if (demuxer)
      demuxer->Push(data);
    else
      decoder->Feed(data);
    if (writer.failed()) break;
  }
  // bad() reports a real read error; reaching the end of the file does not set it.
  if (in.bad()) Fail("cannot read " + options.input + ": " + std::strerror(errno));
  // Finish comes before Flush so that payload the demuxer still hands over reaches the decoder
  // before it is flushed. After a stopped output neither is needed.
  if (!writer.failed()) {
    if (demuxer) demuxer->Finish();
    decoder->Flush();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Buffered output may fail only when it is forced out, for instance on a full disk. The flush
  // therefore precedes ferror, and ferror precedes fclose, after which the stream may not be used.
  std::fflush(out);
  const bool writeFailed = std::ferror(out) != 0;
  if (out != stdout) std::fclose(out);

  // Skipped pictures are those in display order that never reached the writer. With 100 in total,
  // 90 shown and 4 delivered after the stop, 6 were skipped.
  const uint32_t total = decoder->picturesInDisplayOrder();
  std::fprintf(stderr, "kovalmo-decode: %u pictures shown, %u skipped, %dx%d, %.3f s (%.1f pictures/s)\n",
               writer.shown(), total - writer.shown() - writer.notWritten(), writer.width(), writer.height(), seconds,
               seconds > 0 ? writer.shown() / seconds : 0.0);
  // The summary is printed before these checks, so it appears even when the exit code is 1. A
  // write error is reported ahead of a refused size or a stream without pictures.
  if (writeFailed) Fail("cannot write " + (options.output == "-" ? std::string("to standard output") : options.output));
  if (decoder->sizeRefused()) return 1;
  if (total == 0) Fail("no MPEG-1/MPEG-2 video pictures found in " + options.input);
  return writer.failed() ? 1 : 0;
}

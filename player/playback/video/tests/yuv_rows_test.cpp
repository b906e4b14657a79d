// YUY2 rows to 32-bit RGB: the SSE2 routine against the portable one, and
// both against the floating-point matrix the OpenGL view uses.
#include "player/playback/video/yuv_rows.h"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "player/playback/video/picture_views.h"
#include "player/playback/video/video_picture.h"

// GLib allocates a buffer once as it loads and drops the last pointer to it
// in this process; the sanitizer build would report it as this test's leak.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace solvanta {
namespace {

struct Matrix {
  bool bt709;
  bool limitedRange;
};
constexpr Matrix kMatrices[] = {{false, true}, {true, true}, {false, false}, {true, false}};
// Around the eight- and sixteen-pixel steps, odd tails, and real row lengths.
constexpr int kWidths[] = {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 33, 720, 1921};
constexpr std::uint32_t kSentinel = 0x12345678u;

std::vector<std::uint8_t> RandomRow(int width, std::mt19937& random) {
  std::vector<std::uint8_t> row(static_cast<size_t>(2 * (width + 1)));
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : row) b = static_cast<std::uint8_t>(byte(random));
  return row;
}

// One more word than the row, to see that nothing is written past it.
std::vector<std::uint32_t> Convert(Yuy2RowRoutine routine, const std::vector<std::uint8_t>& in, int width,
                                   const YuvRowCoefficients& c) {
  std::vector<std::uint32_t> out(static_cast<size_t>(width) + 1, kSentinel);
  routine(in.data(), out.data(), width, c);
  return out;
}

std::vector<std::uint32_t> Convert(bool portable, const std::vector<std::uint8_t>& in, int width,
                                   const YuvRowCoefficients& c) {
  return Convert(portable ? Yuy2RowToRgb32Portable : Yuy2RowToRgb32, in, width, c);
}

TEST(Yuy2Rows, EveryVectorRoutineGivesThePortableBytesAndStopsAtTheRowEnd) {
  std::mt19937 random(13);
  for (const NamedYuy2RowRoutine& fast : Yuy2RowRoutines()) {
    SCOPED_TRACE(fast.name);
    for (const Matrix& m : kMatrices) {
      const YuvRowCoefficients c = YuvRowCoefficientsFor(m.bt709, m.limitedRange);
      for (int width : kWidths) {
        for (int trial = 0; trial < 20; ++trial) {
          const auto in = RandomRow(width, random);
          const auto out = Convert(fast.routine, in, width, c);
          ASSERT_EQ(out, Convert(true, in, width, c)) << "width " << width << " bt709 " << m.bt709;
          ASSERT_EQ(out.back(), kSentinel) << "width " << width;
        }
      }
    }
  }
}

// Six fractional bits round the coefficients by up to 1/128: at most three
// levels off over the whole range.
TEST(Yuy2Rows, ColoursFollowTheMatrixWithinThreeLevels) {
  std::mt19937 random(7);
  for (const Matrix& m : kMatrices) {
    const YuvToRgb f = YuvToRgbCoefficients(m.bt709, m.limitedRange);
    const YuvRowCoefficients c = YuvRowCoefficientsFor(m.bt709, m.limitedRange);
    const int width = 33;
    for (int trial = 0; trial < 200; ++trial) {
      const auto in = RandomRow(width, random);
      const auto out = Convert(false, in, width, c);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* pair = &in[static_cast<size_t>(4 * (x / 2))];
        const float yuv[3] = {(in[static_cast<size_t>(2 * x)] / 255.0f) - f.offset[0],
                              pair[1] / 255.0f - f.offset[1], pair[3] / 255.0f - f.offset[2]};
        for (int channel = 0; channel < 3; ++channel) {
          const float value = f.matrix[static_cast<size_t>(3 * channel)] * yuv[0] +
                              f.matrix[static_cast<size_t>(3 * channel + 1)] * yuv[1] +
                              f.matrix[static_cast<size_t>(3 * channel + 2)] * yuv[2];
          const int expected = std::clamp(static_cast<int>(std::lround(value * 255.0f)), 0, 255);
          const int got = static_cast<int>((out[static_cast<size_t>(x)] >> (16 - 8 * channel)) & 0xff);
          ASSERT_NEAR(got, expected, 3) << "pixel " << x << " channel " << channel;
        }
        ASSERT_EQ(out[static_cast<size_t>(x)] >> 24, 0xffu);
      }
    }
  }
}

// A grey YUY2 picture whose luma grows along `alongRows` (else along columns).
std::shared_ptr<const VideoPicture> Ramp(int width, int height, bool alongRows) {
  gst_init(nullptr, nullptr);
  GstVideoInfo info;
  gst_video_info_set_format(&info, GST_VIDEO_FORMAT_YUY2, static_cast<guint>(width),
                            static_cast<guint>(height));
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstMapInfo map;
  EXPECT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_WRITE));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = map.data + static_cast<std::ptrdiff_t>(y) * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    for (int x = 0; x < width; ++x) {
      row[2 * x] = static_cast<std::uint8_t>(16 + (alongRows ? y : x));
      row[2 * x + 1] = 128;
    }
  }
  gst_buffer_unmap(buffer, &map);
  GstCaps* caps = gst_video_info_to_caps(&info);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  auto picture = VideoPicture::FromSample(sample);
  gst_sample_unref(sample);
  gst_caps_unref(caps);
  gst_buffer_unref(buffer);
  return picture;
}

// A stretch of a few per cent repeats rows and columns: every shown one is
// the picture's own row or column under it, give or take one.
TEST(PictureConverter, SmallStretchShowsTheNearestRowsAndColumns) {
  for (const bool alongRows : {false, true}) {
    SCOPED_TRACE(alongRows ? "rows" : "columns");
    const auto picture = Ramp(200, 150, alongRows);
    ASSERT_TRUE(picture);
    PictureConverter converter;
    const QImage own = converter.Convert(*picture, QSize(200, 150));
    const QImage shown = converter.Convert(*picture, QSize(204, 153));
    ASSERT_EQ(own.size(), QSize(200, 150));
    ASSERT_EQ(shown.size(), QSize(204, 153));
    for (int i = 0; i < (alongRows ? 153 : 204); ++i) {
      const int under = i * (alongRows ? 150 : 200) / (alongRows ? 153 : 204);
      const QRgb got = alongRows ? shown.pixel(100, i) : shown.pixel(i, 75);
      bool found = false;
      for (int s = std::max(under - 1, 0); s <= std::min(under + 1, (alongRows ? 150 : 200) - 1); ++s)
        found = found || got == (alongRows ? own.pixel(100, s) : own.pixel(s, 75));
      EXPECT_TRUE(found) << "shown " << i << " source about " << under;
    }
  }
}

// A picture of `format` holding the samples sample(plane, x, y), where
// planes 1 and 2 (U and V) are sampled as in I420: one per two columns and
// two rows. YUY2 repeats each chroma sample on the two rows it covers.
template <typename Sample>
std::shared_ptr<const VideoPicture> MakePicture(GstVideoFormat format, int width, int height, Sample sample) {
  gst_init(nullptr, nullptr);
  GstVideoInfo info;
  gst_video_info_set_format(&info, format, static_cast<guint>(width), static_cast<guint>(height));
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstVideoFrame frame;
  EXPECT_TRUE(gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE));
  const auto at = [&](int plane, int x, int y) {
    return static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)) +
           static_cast<std::ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane) + x;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (format == GST_VIDEO_FORMAT_YUY2) {
        *at(0, 2 * x, y) = sample(0, x, y);
        // U and V of the pair, also for an odd last pixel without a partner.
        if (x % 2 == 0) {
          *at(0, 2 * x + 1, y) = sample(1, x / 2, y / 2);
          *at(0, 2 * x + 3, y) = sample(2, x / 2, y / 2);
        }
      } else {
        *at(0, x, y) = sample(0, x, y);
        if (x % 2 == 0 && y % 2 == 0) {
          *at(1, x / 2, y / 2) = sample(1, x / 2, y / 2);
          *at(2, x / 2, y / 2) = sample(2, x / 2, y / 2);
        }
      }
    }
  }
  gst_video_frame_unmap(&frame);
  GstCaps* caps = gst_video_info_to_caps(&info);
  GstSample* gstSample = gst_sample_new(buffer, caps, nullptr, nullptr);
  auto picture = VideoPicture::FromSample(gstSample);
  gst_sample_unref(gstSample);
  gst_caps_unref(caps);
  gst_buffer_unref(buffer);
  return picture;
}

// I420 from other decoders takes the row routine too: the same samples give
// the same pixels as in YUY2, at the picture's size and in a small stretch,
// with odd sizes and padded rows.
TEST(PictureConverter, I420GivesTheSamePixelsAsYuy2WithTheSameSamples) {
  const auto sample = [](int plane, int x, int y) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(x * 7 + y * 13 + plane * 101) * 2654435761u) >> 24);
  };
  for (const QSize source : {QSize(37, 17), QSize(320, 240)}) {
    const auto i420 = MakePicture(GST_VIDEO_FORMAT_I420, source.width(), source.height(), sample);
    const auto yuy2 = MakePicture(GST_VIDEO_FORMAT_YUY2, source.width(), source.height(), sample);
    ASSERT_TRUE(i420 && yuy2);
    for (const QSize shown : {source, QSize(source.width() * 51 / 50, source.height())}) {
      PictureConverter a;
      PictureConverter b;
      EXPECT_EQ(a.Convert(*i420, shown), b.Convert(*yuy2, shown)) << source.width() << " shown " << shown.width();
    }
  }
}

}  // namespace
}  // namespace solvanta

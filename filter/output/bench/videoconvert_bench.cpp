// The peer: GStreamer's video converter (the engine of the videoconvert
// element) from I420 to YUY2 on the same pictures, in the same loop.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>

#include "filter/output/bench/bench_frames.h"

namespace kovalmo {
namespace {

// Everything but the conversion itself is set up before the timed loop: the converter is built
// once and the input pictures are already mapped, so an iteration costs one
// gst_video_converter_frame call and little else.
void BM_GstVideoConvert(benchmark::State& state) {
  // The benchmark library may enter this function several times per size; repeat calls of gst_init
  // return without initialising again.
  gst_init(nullptr, nullptr);
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  GstVideoInfo in;
  GstVideoInfo out;
  gst_video_info_set_format(&in, GST_VIDEO_FORMAT_I420, static_cast<guint>(width),
                            static_cast<guint>(height));
  gst_video_info_set_format(&out, GST_VIDEO_FORMAT_YUY2, static_cast<guint>(width),
                            static_cast<guint>(height));
  GstVideoConverter* converter = gst_video_converter_new(&in, &out, nullptr);

  const auto raw = bench::LoadFrames(width, height);
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<GstVideoFrame> inFrames(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&in), nullptr);
    gst_video_frame_map(&inFrames[i], &in, buffer, GST_MAP_WRITE);
    // The raw picture is packed: Y, then Cb at width * height, then Cr a quarter of that later.
    // For 720x576 the offsets are 414720 and 518400. This relies on even dimensions.
    const uint8_t* src[3] = {raw[i].data(), raw[i].data() + luma, raw[i].data() + luma + luma / 4};
    for (guint plane = 0; plane < 3; ++plane) {
      const guint rows = GST_VIDEO_FRAME_COMP_HEIGHT(&inFrames[i], plane);
      const guint cols = GST_VIDEO_FRAME_COMP_WIDTH(&inFrames[i], plane);
      auto* dst = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&inFrames[i], plane));
      const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&inFrames[i], plane));
      // Rows are copied one by one because the mapped plane may pad its rows, while the packed
      // source advances by exactly cols bytes.
      for (guint r = 0; r < rows; ++r)
        std::memcpy(dst + r * stride, src[plane] + r * size_t{cols}, cols);
    }
    gst_buffer_unref(buffer);  // the mapped frame keeps its own reference
  }
  GstBuffer* outBuffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&out), nullptr);
  GstVideoFrame outFrame;
  gst_video_frame_map(&outFrame, &out, outBuffer, GST_MAP_WRITE);

  size_t next = 0;
  for (auto _ : state) {
    gst_video_converter_frame(converter, &inFrames[next], &outFrame);
    // Makes the compiler treat the output bytes as observed, so the stores cannot be dropped.
    benchmark::ClobberMemory();
    // Cycles through the pictures; the modulo needs at least one loaded frame.
    next = (next + 1) % inFrames.size();
  }
  // One item is one picture, so the reported item rate is pictures per second.
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("videoconvert I420->YUY2");

  gst_video_frame_unmap(&outFrame);
  gst_buffer_unref(outBuffer);
  for (auto& f : inFrames) gst_video_frame_unmap(&f);
  gst_video_converter_free(converter);
}

BENCHMARK(BM_GstVideoConvert)
    ->ArgNames({"w", "h"})
    ->Args({720, 576})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kovalmo

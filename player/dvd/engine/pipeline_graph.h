// The DVD engine's graph over the DVD pipeline: state changes, scans,
// steps, volume and balance in the player's units, the decoder's colour
// controls, and the pipeline's errors handed on from the bus.
#pragma once

#include <memory>
#include <mutex>

#include "player/dvd/engine/dvd_graph.h"
#include "player/dvd/source/dvd_pipeline.h"

namespace solvanta::dvd {

class PipelineGraph final : public DvdGraph {
 public:
  explicit PipelineGraph(std::unique_ptr<DvdPipeline> pipeline);
  ~PipelineGraph() override;
  PipelineGraph(const PipelineGraph&) = delete;
  PipelineGraph& operator=(const PipelineGraph&) = delete;

  bool Run() override { return pipeline_->Run(); }
  bool Pause() override { return pipeline_->Pause(); }
  bool ResetStop() override { return pipeline_->ResetStop(); }
  bool Scan(double rate) override { return pipeline_->Scan(rate); }
  bool CanStep() const override { return true; }
  bool StepFrame() override;
  bool SetClosedCaptions(bool on) override { return pipeline_->SetClosedCaptions(on); }
  bool GetVolume(int* level) const override;
  bool SetVolume(int level) override;
  bool GetBalance(int* balance) const override;
  bool SetBalance(int balance) override;
  bool SetChannelMix(const std::vector<std::vector<float>>& matrix) override;
  bool HasColourControls() const override;
  bool SetBrightness(int brightness) override;
  void EndStill() override { pipeline_->EndStill(); }
  int64_t PresentationDelayMs() const override;
  std::optional<QSize> VideoSize() const override;
  void SetErrorHandler(std::function<void(const std::string&)> onError) override;

 private:
  GstElement* Decoder() const;

  std::unique_ptr<DvdPipeline> pipeline_;
  GstElement* videoQueue_ = nullptr;
  int volume_ = 0;
  int balance_ = 0;
  std::mutex errorLock_;
  std::function<void(const std::string&)> onError_;
};

}  // namespace solvanta::dvd

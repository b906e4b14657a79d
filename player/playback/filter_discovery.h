#pragma once
// Finding elements of a built graph by name, and the clean-up after an MPEG
// video graph has been built.
#include <QString>

#include "player/playback/graph/clip_graph.h"

namespace solvanta {

inline constexpr char kKovalmoFilterName[] = "VarnPl Video Decoder";
inline constexpr char kVideoRendererName[] = "Video Renderer";
inline constexpr char kLine21DecoderName[] = "Line 21 Decoder";

// True when an element of the graph carries exactly `name` (case matters).
bool FindFilterByName(const graph::ClipGraph& graph, const QString& name);

// With Kovalmo in the graph: removes the first surplus renderer (a name that
// starts with "Video Renderer" and is longer than 15 characters) and the
// "Line 21 Decoder". Without Kovalmo the graph is left alone.
void CleanUpMpegFilters(graph::ClipGraph& graph);

}  // namespace solvanta

/*
 * Looks up elements of a built graph by name and removes surplus ones after an MPEG clip has been
 * rendered.
 */
#include "player/playback/filter_discovery.h"

namespace solvanta {

bool FindFilterByName(const graph::ClipGraph& graph, const QString& name) {
  return graph.ElementNames().contains(name, Qt::CaseSensitive);
}

void CleanUpMpegFilters(graph::ClipGraph& graph) {
  if (!FindFilterByName(graph, QString::fromLatin1(kKovalmoFilterName))) return;
  const QString renderer = QString::fromLatin1(kVideoRendererName);
  for (const QString& name : graph.ElementNames()) {
    // "Video Renderer" has 14 characters and stays; "Video Renderer 2" has 16 and is removed.
    if (name.startsWith(renderer) && name.size() > 15) {
      graph.RemoveElement(name);
      break;
    }
  }
  const QString line21 = QString::fromLatin1(kLine21DecoderName);
  if (FindFilterByName(graph, line21)) graph.RemoveElement(line21);
}

}  // namespace solvanta

#pragma once
// Starting the media framework and making Kovalmo's plugin known to it.
#include <QString>
#include <QStringList>

namespace solvanta::graph {

inline constexpr char kKovalmoPluginFile[] = "libgstkovalmo.so";

// Where the player looks for Kovalmo's plugin, first match wins: beside the
// program, then the installed plugin folder next to it.
QStringList KovalmoPluginCandidates(const QString& programDir);

// Starts GStreamer (once per process) and loads the first plugin file of
// `candidates` that exists and loads, so that MPEG video is decoded by
// Kovalmo without installing it for the user. Returns the file loaded, empty
// when none did (playback then uses the framework's own decoders).
QString InitMediaFramework(const QStringList& candidates);

}  // namespace solvanta::graph

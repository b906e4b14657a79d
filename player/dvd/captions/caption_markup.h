// The caption screen as Pango markup for a text overlay: fifteen lines of
// 34 monospaced columns (the 32 caption columns with a pad column either
// side), so that every caption row keeps its place on the picture. Text
// stands on a black box one column wider than it on both sides; empty
// cells let the picture through.
#pragma once

#include <string>

#include "player/dvd/captions/cea608_decoder.h"

namespace solvanta::captions {

inline constexpr int kMarkupColumns = kCaptionColumns + 2;

// Empty for a screen without captions.
std::string CaptionMarkup(const CaptionScreen& screen);

}  // namespace solvanta::captions

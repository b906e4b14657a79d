// The decoder core behind the filter's PictureDecoder interface.
#pragma once

#include <memory>

#include "filter/picture_decoder.h"

namespace kovalmo {

std::unique_ptr<PictureDecoder> MakeCoreDecoder();

}  // namespace kovalmo

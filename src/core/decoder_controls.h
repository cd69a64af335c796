#pragma once

#include "core/controls.h"

namespace dravnik::core {

// The eight operator settings the decoder reads: visibility of the six
// categories (captions "1 - Тривоги" ...), sounds and auto-scroll.
void defineDecoderControls(ControlSet& controls);

// Names of the visibility boxes, index 0 for category "1".
inline constexpr const char* kCategoryControls[6] = {
    "CB_ALARMS", "CB_SUPERVISORY", "CB_TROUBLES", "CB_OPEN_CLOSE", "CB_BYPASSES_DISABLES", "CB_TEST_MISC",
};

} // namespace dravnik::core

#include "core/decoder_controls.h"

namespace dravnik::core {

void defineDecoderControls(ControlSet& controls)
{
    const char* captions[6] = {
        "1 - Тривоги", "2 - Спостер.", "3 - Неспр.", "4 - Знім./Пост.", "5 - Обходи", "6 - Тестові",
    };
    for (int i = 0; i < 6; ++i) {
        Control box;
        box.name = kCategoryControls[i];
        box.caption = captions[i];
        box.checked = i < 5;
        controls.add(std::move(box));
    }
    controls.add({.name = "CB_Sounds", .caption = "Видавати звуки", .checked = true});
    controls.add({.name = "CB_Scroll", .caption = "Автопрокрутка", .checked = true});
}

} // namespace dravnik::core

// Chat lines and names carry colour markup typed by other players: parsing,
// stripping and colouring must never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ui/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vexor::engine::RichText;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& run : RichText::Parse(text)) {
        if (run.color)
            (void)RichText::Colored(run.text, *run.color);
    }
    (void)RichText::Strip(text);
    if (const auto color = RichText::ParseColor(text))
        (void)RichText::Colored(RichText::Hex(*color), *color);
    return 0;
}

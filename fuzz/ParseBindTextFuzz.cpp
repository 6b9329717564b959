// libFuzzer target for the bind text reader: any byte string must give true or a message, never
// a crash, a sanitizer report or an allocation beyond what the text length allows. A text that
// parses must also survive a write and a second parse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/record/BindText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vorlan::BindData bind;
    std::string error;
    if (vorlan::parseBindText(text, bind, error)) {
        if (!error.empty()) __builtin_trap();
        const std::string written = vorlan::writeBindText(bind);
        vorlan::BindData again;
        if (!vorlan::parseBindText(written, again, error)) __builtin_trap();
        if (again.islands.size() != bind.islands.size() || again.scaleIds != bind.scaleIds) __builtin_trap();
    } else if (error.empty() || error.back() != '.') {
        __builtin_trap();
    }
    return 0;
}

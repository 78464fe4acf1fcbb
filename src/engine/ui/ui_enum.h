#pragma once
// UI enumerations read from scene data by name ("middle_center", "MiddleCenter") or by index.
#include "engine/reflect/codec.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace engine::ui_detail {

// Lower case without '_', '-' or spaces, so "Upper Left", "upper_left" and "UpperLeft" agree.
inline std::string fold_name(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '_' && c != '-' && c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

template <class E, std::size_t N>
bool load_enum(E& out, const Json& j, LoadContext& ctx, const std::array<std::string_view, N>& names) {
    long long i = 0;
    if (json_integer(j, 0, static_cast<long long>(N) - 1, i)) {
        out = static_cast<E>(i);
        return true;
    }
    if (j.is_string()) {
        std::string want = fold_name(j.get<std::string>());
        for (std::size_t i = 0; i < N; ++i)
            if (fold_name(names[i]) == want) {
                out = static_cast<E>(i);
                return true;
            }
    }
    std::string list;
    for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    ctx.error("expected one of " + list + ", got " + json_show(j));
    return false;
}

}  // namespace engine::ui_detail

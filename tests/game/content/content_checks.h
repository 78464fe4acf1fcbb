#pragma once
// Checks shared by the content tests.
#include "engine/audio/clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {

// What would click at the loop point, or "" when nothing does: a jump across the seam bigger than
// the jumps the clip makes anyway, or a step in level between its last and first 50 ms.
inline std::string seam_fault(const engine::AudioClip& c) {
    const auto& x = c.pcm();
    if (x.size() < 1000) return "too short";
    std::vector<int> d;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) d.push_back(std::abs(x[i + 1] - x[i]));
    std::sort(d.begin(), d.end());
    int usual = d[d.size() * 999 / 1000], jump = std::abs(x.back() - x.front());
    if (jump > usual) return "a jump of " + std::to_string(jump) + " across the seam, usual " + std::to_string(usual);
    auto rms = [&](std::size_t from, std::size_t n) {
        double s = 0;
        for (std::size_t i = from; i < from + n; ++i) s += double(x[i]) * x[i];
        return std::sqrt(s / n);
    };
    std::size_t n = static_cast<std::size_t>(c.frequency() / 20);
    double head = rms(0, n), tail = rms(x.size() - n, n), whole = rms(0, x.size());
    if (std::fabs(head - tail) > 0.5 * whole)
        return "the level steps from " + std::to_string(tail) + " to " + std::to_string(head) + " (whole clip " +
               std::to_string(whole) + ")";
    return "";
}

}  // namespace test

#pragma once
// What a busy session's cards show: its tokens over two models, and a trail of CPU and
// memory readings. Shared by the session screens' widget tests and screenshots.

#include "Screens/Sessions/SessionsViewModel.h"

#include <string>
#include <vector>

namespace BusySession {

// An aggregate whose one session row, `session`, used two models.
inline Aggregate tokens(const std::string& session) {
    RankedRow row;
    row.name = session;
    row.modelTokens = {{"claude-opus-4-5-20251001", {42'000, 18'500, 120'000, 2'400'000, 40}},
                       {"claude-haiku-4-5", {3'000, 900, 0, 50'000, 6}}};
    for (const auto& [id, bucket] : row.modelTokens) row.fourteenDays = row.fourteenDays + bucket;
    Aggregate agg;
    agg.sessions = {row};
    for (const auto& [id, bucket] : row.modelTokens) {
        RankedRow model;
        model.name = id;
        model.fourteenDays = bucket;
        agg.models.push_back(model);
    }
    return agg;
}

// Twelve readings 24 seconds apart up to `end`, with CPU and memory that vary.
inline std::vector<Sample> trail(Instant end) {
    std::vector<Sample> samples;
    for (int i = 0; i < 12; ++i)
        samples.push_back({end - 24.0 * (12 - i), 20.0 + (i * 37 % 90), 300'000'000 + i * 9'000'000});
    return samples;
}

} // namespace BusySession

#pragma once
// Every size, count and age the storage screens write, so the same number always reads the
// same way. Each takes the locale to write in ("en_US"); empty means the user's own.

#include "Support/Instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ZovazozErar::Format {

// A byte count in file-size style: decimal units (1 KB = 1,000 bytes), KB to TB only, with a
// no-break space before the unit; 0 gives "0 bytes" and no size below 1 KB reads as zero.
std::string bytes(int64_t count, std::string_view locale = {});

// The number with the locale's grouping, a blank, then `unit` when n is exactly 1, else
// `plural` when given, else `unit` + "s".
std::string count(int64_t n, std::string_view unit, std::optional<std::string_view> plural = std::nullopt,
                  std::string_view locale = {});

// How long before `now` `date` was: "just now" under a minute (and for the future), else the
// locale's full relative text ("5 minutes ago", "3 days ago").
std::string relative(Instant date, Instant now, std::string_view locale = {});

// A date without its time in the locale's abbreviated style ("Dec 14, 2026"), in local time.
std::string date(Instant when, std::string_view locale = {});

// A size text cut into its number and its unit at the last run of white space (no-break
// space included); a text without white space is all value.
std::pair<std::string, std::string> split(std::string_view text);

} // namespace ZovazozErar::Format

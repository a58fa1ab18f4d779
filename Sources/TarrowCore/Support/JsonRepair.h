#pragma once
// JavaScript writers can emit a lone UTF-16 surrogate escape ("\ud83d") when they cut text
// in the middle of a character. Strict JSON parsers reject such a document; this turns
// every unpaired surrogate escape into "\ufffd" so the rest of the document can be read.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace JsonRepair {

// The text with each lone surrogate escape replaced by "\ufffd", or none when it holds
// none (the text is then to be used as it is).
std::optional<std::string> replaceLoneSurrogates(std::string_view json);

// Parses with nlohmann::json; a document refused only for its lone surrogate escapes is
// parsed again with them replaced. A discarded value when it is no JSON at all.
nlohmann::json parseLenient(std::string_view json);

} // namespace JsonRepair

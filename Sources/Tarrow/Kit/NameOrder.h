#pragma once
// The order of names shown to the user (session titles and the like): as the user's language
// sorts them, with numbers inside a name taken by value, so "Session 2" comes before
// "Session 10". Qt's own collator does neither where Qt is built without ICU, as on Debian.

#include <string_view>

namespace NameOrder {

// Negative, zero or positive as `a` sorts before, with or after `b` (UTF-8 texts) in the
// locale QLocale() gives.
int compare(std::string_view a, std::string_view b);

} // namespace NameOrder

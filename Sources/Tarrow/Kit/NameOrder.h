#pragma once
// The order of names shown to the user (session titles, volume names and the like): as the
// user's language sorts them, with numbers inside a name taken by value, so "Session 2" comes
// before "Session 10", and letter case only telling apart names that are otherwise the same.
// Every list of names sorts with it, so that they all agree.

#include <string_view>

class QLocale;

namespace NameOrder {

// Negative, zero or positive as `a` sorts before, with or after `b` (UTF-8 texts) in `locale`.
int compare(std::string_view a, std::string_view b, const QLocale& locale);
// The same in the locale QLocale() gives.
int compare(std::string_view a, std::string_view b);

} // namespace NameOrder

/*
 * Gives each filter choice its text by using the enumerator's value as an array index, so each
 * array must follow its enumeration's order.
 */
#include "Storage/StorageChoices.h"

std::string_view title(KindFilter filter) {
    static constexpr std::array<std::string_view, 4> titles{"All kinds", "Images", "Videos", "Documents"};
    return titles[static_cast<size_t>(filter)];
}

std::string_view title(StatusFilter filter) {
    static constexpr std::array<std::string_view, 5> titles{"Any status", "Can be removed", "Safe", "Check first",
                                                            "In use"};
    return titles[static_cast<size_t>(filter)];
}

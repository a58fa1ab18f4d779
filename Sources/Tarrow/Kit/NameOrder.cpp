/*
 * Compares names with an ICU collator kept for each thread, falling back to plain byte order when
 * no collator can be made or a comparison fails.
 */
#include "Kit/NameOrder.h"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/stringpiece.h>

#include <memory>
#include <string>

namespace NameOrder {
namespace {

// A collator is costly to make: one per thread, made again only when the locale changes.
const icu::Collator* collatorFor(const std::string& locale) {
    thread_local std::string madeFor;
    thread_local std::unique_ptr<icu::Collator> collator;
    // A failed creation leaves `collator` null, so the next call tries again even for the same
    // locale.
    if (!collator || madeFor != locale) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
        if (U_FAILURE(status)) collator.reset();
        if (collator) collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        madeFor = locale;
    }
    // The thread's own variable keeps ownership; the pointer holds only until a call on this
    // thread asks for another locale.
    return collator.get();
}

} // namespace

int compare(std::string_view a, std::string_view b, const QLocale& locale) {
    const icu::Collator* collator = collatorFor(locale.name().toStdString());
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    // ICU's results are -1, 0 and 1, which fit the promised sign directly.
    return static_cast<int>(order);
}

int compare(std::string_view a, std::string_view b) { return compare(a, b, QLocale()); }

} // namespace NameOrder

/*
 * Gives each piece of work a rising number and keeps the unfinished numbers in one process-wide
 * ledger behind a mutex. begin() opens a number, and dropping the last copy of its handle closes
 * it.
 */
#include "Model/WorkInHand.h"

#include <mutex>
#include <set>

namespace {

struct Ledger {
    std::mutex lock;
    uint64_t latest = 0;
    std::set<uint64_t> open;
};

// Never destroyed: work may end on a pool thread after the statics have gone.
Ledger& ledger() {
    static auto* instance = new Ledger;
    return *instance;
}

} // namespace

namespace WorkInHand {

Held begin() {
    Ledger& book = ledger();
    uint64_t number = 0;
    {
        const std::lock_guard guard(book.lock);
        number = ++book.latest;
        book.open.insert(number);
    }
    // Holds no object: a shared_ptr runs its deleter even for a null pointer.
    return Held(nullptr, [number](void*) {
        Ledger& book = ledger();
        const std::lock_guard guard(book.lock);
        book.open.erase(number);
    });
}

uint64_t latest() {
    Ledger& book = ledger();
    const std::lock_guard guard(book.lock);
    return book.latest;
}

bool doneUpTo(uint64_t number) {
    Ledger& book = ledger();
    const std::lock_guard guard(book.lock);
    // The set is sorted, so its first number is the oldest still open: with 3 and 5 open, the
    // answer is true for 2 and false for 3.
    return book.open.empty() || *book.open.begin() > number;
}

} // namespace WorkInHand

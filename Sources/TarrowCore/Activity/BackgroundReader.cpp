/*
 * Drops a request while the flag is set; the posted task clears it after the read returns.
 */
#include "Activity/BackgroundReader.h"

void BackgroundReader::start(std::function<void()> read) {
    {
        std::lock_guard guard(lock_);
        if (reading_) return;
        reading_ = true;
    }
    worker_.post([this, read = std::move(read)] {
        read();
        std::lock_guard guard(lock_);
        reading_ = false;
    });
}

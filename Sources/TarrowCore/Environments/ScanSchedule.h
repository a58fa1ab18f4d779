#pragma once
// When each product of the environment scan is listed again. A product whose listing came
// back unchanged waits twice as long as before, from 10 s up to 60 s; one that changed is
// listed again after 10 s. A product can be hurried: listed on the very next scan. Used by
// one scanner; not thread-safe.

#include "Support/Instant.h"

#include <map>
#include <string>

namespace Environments {

class ScanSchedule {
public:
    static constexpr double shortest = 10;
    static constexpr double longest = 60;

    // Whether `product` is to be listed at `now`; a product never listed always is.
    bool due(const std::string& product, Instant now) const;
    // `product` was listed at `now`; `changed`: its listing differs from the one before.
    void listed(const std::string& product, bool changed, Instant now);
    void hurry(const std::string& product);
    void hurryAll();
    // The wait after the last listing.
    double interval(const std::string& product) const;

private:
    struct Next {
        Instant last;
        double interval = shortest;
        bool hurried = false;
    };
    std::map<std::string, Next> products_;
};

} // namespace Environments

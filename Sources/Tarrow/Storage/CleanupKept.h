#pragma once
// What a clean-up left where it was, as its message says it: everything, by name or by count
// for each reason, when nothing went; the count for each reason beside what went otherwise.

#include "ZovazozErar/RemovalPlan.h"
#include "ZovazozErar/Remover.h"

#include <cstdint>
#include <map>
#include <string>

namespace CleanupKept {

// How many of the plan's entries (items and files) were held back for each reason: an entry
// counts once, for the first of its paths held, however many of them were (a chat's
// transcript and its folder).
std::map<ZovazozErar::Remover::Held, int64_t> heldEntries(const ZovazozErar::RemovalPlan& plan,
                                                          const ZovazozErar::Remover::Result& result);

// A clean-up that removed nothing: the one entry of the plan by name, or the count of the
// plan's entries for each reason, e.g. "web: in use now" or "2 items in use now · 1 item
// changed since you looked".
std::string nothingRemoved(const ZovazozErar::RemovalPlan& plan, const ZovazozErar::Remover::Result& result);

// What stayed of a clean-up that removed something, counted as "couldn’t be removed" is: the
// held entries for each reason and the folders that kept only what appeared in them meanwhile,
// each part after " · ", e.g. " · 2 kept: in use now · 1 folder kept: something new appeared
// in it". Empty when nothing stayed.
std::string beside(const ZovazozErar::RemovalPlan& plan, const ZovazozErar::Remover::Result& result);

} // namespace CleanupKept

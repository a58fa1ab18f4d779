// tarrow-probe <subcommand> [options]: one run of a core reader against the real folders of
// this account, printed as one JSON document. Exit 0, 2 with a line on standard error for a
// wrong command line, or 1 with one for what can’t be done (an account without a home folder).

#include "Probe.h"

#include "Support/UserError.h"

#include <cstdio>
#include <functional>
#include <iostream>

namespace {

const std::map<std::string, std::function<nlohmann::json(const std::vector<std::string>&)>> subcommands = {
    {"usage", Probe::usage},     {"codex", Probe::codex},       {"storage", Probe::storage},
    {"system", Probe::system},   {"activity", Probe::activity}, {"environments", Probe::environments},
    {"volumes", Probe::volumes},
};

constexpr const char* synopsis =
    "usage: tarrow-probe usage [--now ISO] [--budget-mb N | --no-budget] [--store FILE]\n"
    "       tarrow-probe codex [--now ISO]\n"
    "       tarrow-probe storage [--json-items] [--no-codex] [--now ISO] [--history-days N] [--limit-gb N] "
    "[--free-gb N] [--plan | --clean [--permanent] [--after FILE]]\n"
    "       tarrow-probe system [--interval S]\n"
    "       tarrow-probe activity [--cycles N] [--interval S] [--codex]\n"
    "       tarrow-probe environments\n"
    "       tarrow-probe volumes [--delete NAME...]";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.empty()) throw Probe::UsageError(synopsis);
        auto found = subcommands.find(arguments[0]);
        if (found == subcommands.end()) throw Probe::UsageError("unknown subcommand " + arguments[0] + "\n" + synopsis);
        nlohmann::json out = found->second({arguments.begin() + 1, arguments.end()});
        std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return 0;
    } catch (const Probe::UsageError& error) {
        std::fprintf(stderr, "tarrow-probe: %s\n", error.what());
        return 2;
    } catch (const UserError& error) {
        std::fprintf(stderr, "tarrow-probe: %s\n", error.what());
        return 1;
    }
}

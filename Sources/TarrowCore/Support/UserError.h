#pragma once
// The one way an operation that changes things reports failure: what() is the sentence
// shown to the user, full stop included. Failures that callers must tell apart derive from
// it and add what they need (a kind, a path); everything else is a plain UserError.
//
// The platform layer reports the system's own text of a cause ("Permission denied");
// operations turn it into a sentence with `because`.

#include <stdexcept>
#include <string>
#include <string_view>

class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& sentence) : std::runtime_error(sentence) {}

    // "<what>: <reason>." — `what` says what could not be done, without a full stop
    // ("Couldn’t save ~/.claude/settings.json"); `reason` is the system's text of the cause.
    static UserError because(std::string_view what, std::string_view reason) {
        std::string sentence(what);
        sentence += ": ";
        sentence += reason;
        sentence += '.';
        return UserError(sentence);
    }
};

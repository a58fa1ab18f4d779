// tarrow-release: makes the update-signing key and signs the update feed of a release.
// The maker runs it; it is not part of the app.

#include "Platform/Files.h"
#include "Platform/UserAccount.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Support/UserError.h"
#include "Update/InstallManifest.h"
#include "Update/ReleaseArchive.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateKey.h"
#include "Support/PathNames.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

// Command-line front end for release signing: main parses the arguments once, run picks a command
// by its name and number of file arguments, and the command reads its inputs, does its work
// through UpdateFeed, InstallManifest, ReleaseArchive and UpdateKey, and prints a result. Commands
// that need the private key find it through keyPath, while verify and check work from a public key
// alone. Both signing commands check their own result with the same library that checks a release.
// Problems travel as exceptions up to main, which turns them into one line on standard error.
constexpr const char* usage =
    "usage: tarrow-release <command> [options]\n"
    "  keygen [--key FILE]                make a new signing key (a file only you can read) and\n"
    "                                     print its public half, the value for TARROW_UPDATE_PUBLIC_KEY\n"
    "  public-key [--key FILE]            print the public half of the key\n"
    "  sign [--key FILE] [-o OUT] FEED    set \"signedAt\" to now, sign FEED (updates.json) and write\n"
    "                                     it to OUT, or to standard output\n"
    "  verify [--public-key KEY] FEED     check FEED against KEY (default: the key built in)\n"
    "  hash FILE                          print the file's SHA-256 and size, for \"sha256\" and \"size\"\n"
    "  manifest [--key FILE] FOLDER VERSION\n"
    "                                     sign the install folder: write FOLDER/MANIFEST.json listing\n"
    "                                     every file, folder and link with its size, mode and SHA-256\n"
    "  check [--public-key KEY] ARCHIVE   unpack ARCHIVE as the app does and check its manifest\n"
    "                                     against KEY (default: the key built in)\n"
    "The key file is TARROW_RELEASE_KEY when set, else ~/.config/tarrow-release/update-key.\n";

// One parsed command line. The options stay empty when not given, so each command can apply its
// own default; files holds the plain arguments in the order typed, which matters for manifest:
// folder first, then version.
struct Arguments {
    std::string command;
    std::optional<std::string> key;
    std::optional<std::string> publicKey;
    std::optional<std::string> output;
    std::vector<std::string> files;
};

// Returns nothing when the command is missing, an option is unknown or an option lacks its value.
// It doesn't check the command name or whether an option suits the command; run checks the name
// and the file count. A repeated option keeps its last value.
std::optional<Arguments> parse(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    Arguments arguments;
    arguments.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string argument = argv[i];
        // Takes the following argument as an option's value and moves i past it, so the loop
        // doesn't see it again. The value is taken as it stands: in "--key -o", "-o" becomes the
        // key path.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (argument == "--key") {
            // Assigns and tests in one step. The test asks whether a value was present, not
            // whether it has text, so an empty string is accepted.
            if (!(arguments.key = next())) return std::nullopt;
        } else if (argument == "--public-key") {
            if (!(arguments.publicKey = next())) return std::nullopt;
        } else if (argument == "-o") {
            // A lone "-" is refused by the next branch too, so it can't stand for standard input;
            // an empty argument counts as a file.
            if (!(arguments.output = next())) return std::nullopt;
        } else if (!argument.empty() && argument.front() == '-') {
            return std::nullopt;
        } else {
            arguments.files.push_back(argument);
        }
    }
    return arguments;
}

// The first source that is set wins: the option, then the environment, then the default under the
// home folder. An empty environment variable counts as unset, but an empty --key is used as given.
std::string keyPath(const Arguments& arguments) {
    if (arguments.key) return *arguments.key;
    if (auto path = UserAccount::nonEmptyEnvironment("TARROW_RELEASE_KEY")) return *path;
    return ClaudePaths::standard().home + "/.config/tarrow-release/update-key";
}

std::string readFeed(const std::string& path) {
    std::optional<std::string> data = Files::read(path);
    if (!data) throw UserError("Couldn’t read " + path + ".");
    return *data;
}

int sign(const Arguments& arguments) {
    UpdateFeed::PrivateKey key = UpdateKey::load(keyPath(arguments));
    nlohmann::json feed;
    try {
        // Only JSON errors are translated here; the UserError that readFeed throws for an
        // unreadable file passes through with its own message.
        feed = nlohmann::json::parse(readFeed(arguments.files[0]));
    } catch (const nlohmann::json::exception& error) {
        throw UserError(arguments.files[0] + " isn’t JSON: " + error.what());
    }
    // Must come before signedAt is set, since indexing a JSON array or number by a name throws.
    if (!feed.is_object()) throw UserError(arguments.files[0] + " isn’t a JSON object.");
    // Set before signing, because the signed feed is built from this object. The fraction is
    // dropped to give whole seconds: 1000.75 becomes 1000. A signedAt already in the feed is
    // replaced.
    feed["signedAt"] = Instant{std::floor(Instant::now().seconds)}.iso8601();
    nlohmann::json signedFeed = UpdateFeed::sign(feed, key);
    // The same text is verified and then written, so what was checked is byte for byte what is
    // published.
    std::string text = signedFeed.dump(2) + "\n";

    // Refuse to publish a feed the app would turn down.
    try {
        UpdateFeed::verify(text, UpdateKey::publicKey(key), std::nullopt);
    } catch (const UpdateFeed::Failure& failure) {
        throw UserError(std::string("The app would refuse this feed: ") + failure.what());
    }
    if (!arguments.output) {
        std::cout << text;
        // A failed write to standard output, such as a full disk behind a redirect, shows up only
        // in the stream's state after the flush, hence the exit code 1.
        return std::cout.flush() ? 0 : 1;
    }
    if (auto failure = Files::writeAtomically(*arguments.output, text, 0644))
        throw UserError::because("Couldn’t write " + *arguments.output, *failure);
    return 0;
}

// A mode as chmod writes it: 0775.
std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

int manifest(const Arguments& arguments) {
    const std::string& folder = arguments.files[0];
    UpdateFeed::PrivateKey key = UpdateKey::load(keyPath(arguments));
    // Scanned before the new manifest is written, so the entries describe the folder as it was
    // found.
    const auto entries = InstallManifest::scan(folder);
    if (!entries) throw UserError(folder + " holds something a release can't: a link leaving it, a device or a pipe.");
    // Links are exempt from the mode rule. The first offending entry stops the run before anything
    // is written.
    for (const InstallManifest::Entry& entry : *entries)
        if (entry.type != InstallManifest::Entry::Type::link && !InstallManifest::modeAllowed(entry.mode))
            throw UserError(Files::join(folder, entry.path) + " has mode " + octal(entry.mode) +
                            ", which a release can\u2019t carry: nothing beyond 0755 (no write for group or "
                            "others, no setuid, setgid or sticky bit).");
    const nlohmann::json signedManifest =
        InstallManifest::sign(InstallManifest::describe(arguments.files[1], *entries), key);
    const std::string path = Files::join(folder, InstallManifest::fileName);
    if (auto failure = Files::writeAtomically(path, signedManifest.dump(2) + "\n", 0644))
        throw UserError::because("Couldn’t write " + path, *failure);
    // Refuse to ship a folder the app would turn down.
    if (InstallManifest::signer(folder) != InstallManifest::keyId(UpdateKey::publicKey(key)))
        throw UserError("The signed manifest doesn’t verify against " + folder + ".");
    std::cout << "Signed " << entries->size() << " entries of " << folder << "\n";
    return 0;
}

// What the app does with a downloaded release before installing it: unpack, then the manifest.
int check(const Arguments& arguments) {
    const std::string& archive = arguments.files[0];
    const std::string key = arguments.publicKey.value_or(std::string(UpdateFeed::publicKey));
    const char* temporary = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place,
    // so the string must be writable and names the real folder only after the call.
    std::string unpacked = Files::join(temporary && *temporary ? temporary : "/tmp", "tarrow-release-XXXXXX");
    if (!::mkdtemp(unpacked.data())) throw UserError("Couldn’t make a folder to unpack into.");
    // Deletes the unpacked files on every way out, including the throws below. It is created only
    // after mkdtemp has succeeded, so it holds the final name.
    struct Removal {
        std::string path;
        ~Removal() { Files::removeAll(path); }
    } removal{unpacked};

    std::string folder;
    try {
        folder = ReleaseArchive::unpack(archive, unpacked);
    } catch (const ReleaseArchive::Refused& refusal) {
        throw UserError(std::string("The app wouldn’t unpack ") + archive + ": " + refusal.what());
    }
    const std::optional<std::string> signer = InstallManifest::signer(folder);
    if (!signer) throw UserError("The folder in " + archive + " doesn’t match a manifest signed by the key it names.");
    // The signer test above shows only that the folder matches the key its own manifest names.
    // This one ties that key to the expected one; without it, a release signed with any key would
    // pass.
    if (*signer != InstallManifest::keyId(key))
        throw UserError("The folder in " + archive + " is signed by key " + *signer + ", not by " +
                        InstallManifest::keyId(key) + ".");
    // The verdict is already reached; this read only supplies the version and entry count for the
    // summary line.
    const auto manifest =
        InstallManifest::read(Files::read(Files::join(folder, InstallManifest::fileName)).value_or(""));
    std::cout << "Unpacks to " << PathNames::baseName(folder) << "/, version " << (manifest ? manifest->version : "?")
              << ", " << (manifest ? manifest->entries.size() : 0) << " entries signed by key " << *signer << "\n";
    return 0;
}

int verify(const Arguments& arguments) {
    std::string key = arguments.publicKey.value_or(std::string(UpdateFeed::publicKey));
    // A refusal leaves as an exception, so the summary is printed only for a feed that verified.
    UpdateFeed::Release release = UpdateFeed::verify(readFeed(arguments.files[0]), key, std::nullopt);
    std::cout << "Signed " << release.signedAt.iso8601() << ": version " << release.version << ", " << release.size
              << " bytes, sha256 " << release.sha256 << "\n"
              << release.url << "\n";
    return 0;
}

// A known command with the wrong number of files falls through to the usage text and exit code 2,
// just like an unknown command. Options a command doesn't use are ignored.
int run(const Arguments& arguments) {
    const std::string& command = arguments.command;
    const size_t files = arguments.files.size();
    if (command == "keygen" && files == 0) {
        std::cout << UpdateKey::create(keyPath(arguments)) << "\n";
        // The note goes to standard error so that standard output carries just the public key and
        // can be captured by a script.
        std::cerr << "Saved the private key to " << keyPath(arguments) << ". Keep it out of every repository.\n";
        return 0;
    }
    if (command == "public-key" && files == 0) {
        std::cout << UpdateKey::publicKey(UpdateKey::load(keyPath(arguments))) << "\n";
        return 0;
    }
    if (command == "sign" && files == 1) return sign(arguments);
    if (command == "verify" && files == 1) return verify(arguments);
    if (command == "manifest" && files == 2) return manifest(arguments);
    if (command == "check" && files == 1) return check(arguments);
    if (command == "hash" && files == 1) {
        const std::string& path = arguments.files[0];
        std::string digest = UpdateFeed::sha256(path);
        std::cout << digest << "  " << Files::info(path).value_or(Files::Info{}).size << "\n";
        return 0;
    }
    std::cerr << usage;
    return 2;
}

} // namespace

// Exit codes: 0 for success, 1 for a command that failed, 2 for a command line that wasn't
// understood. Catching here also ensures the stack unwinds, which the clean-up in check relies on.
int main(int argc, char** argv) {
    std::optional<Arguments> arguments = parse(argc, argv);
    if (!arguments) {
        std::cerr << usage;
        return 2;
    }
    try {
        return run(*arguments);
    } catch (const std::exception& error) {
        std::cerr << "tarrow-release: " << error.what() << "\n";
        return 1;
    }
}

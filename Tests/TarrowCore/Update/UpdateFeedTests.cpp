/*
 * Checks how update information is signed, verified and compared, how downloads are hashed and how
 * signing keys are kept on disk. A feed is a JSON object signed over its canonical bytes;
 * verifying turns its text into a release or throws a failure whose kind names the first check
 * that broke. The fixture can sign deliberately wrong content with a good key, which is how the
 * checks behind the signature are reached. Hashes are compared with known digests and with the
 * sha256sum program.
 */
#include "Update/UpdateFeed.h"

#include "Platform/Files.h"
#include "Update/Crypto.h"
#include "Update/UpdateKey.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <system_error>

using UpdateFeed::Failure;
using Kind = UpdateFeed::Failure::Kind;

namespace {

// A new fixture is built for each test, so each has its own key pair. The public key is computed
// from the private one while the members are initialised, so the private key has to stay declared
// first.
class UpdateFeedTest : public ::testing::Test {
protected:
    UpdateFeed::PrivateKey key = UpdateKey::generate();
    std::string publicKey = UpdateKey::publicKey(key);

    // A complete feed that passes verification once signed. The digest is in upper case, while the
    // release that comes out of verification has it in lower case.
    static nlohmann::json feed() {
        return {
            {"signedAt", "2026-12-14T08:22:14Z"},
            {"app",
             {{"version", "1.4.0"},
              {"url", "https://releases.example.com/tarrow/1.4.0/Tarrow-1.4.0.tar.gz"},
              {"sha256", "A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90"},
              {"size", 12345678},
              {"notes", "Faster scans – and “quotes”."},
              {"page", "https://example.com/tarrow/releases/1.4.0"},
              {"minimumSystem", "Debian 12"}}},
        };
    }

    // Signing returns the object with its signature member added; the result is compact JSON,
    // which the tests that edit the text rely on.
    std::string signedText(const nlohmann::json& object) const { return UpdateFeed::sign(object, key).dump(); }

    // A feed changed before signing, so that its signature is good.
    std::string signedWith(const std::function<void(nlohmann::json&)>& change) const {
        // A new object on each call, so a change made for one case cannot reach another.
        nlohmann::json object = feed();
        change(object);
        return signedText(object);
    }

    // Has to name the same moment as the feed above, because the age cases count seconds from it.
    static Instant signedAt() { return *Instant::fromIso8601("2026-12-14T08:22:14Z"); }
};

// Returns the kind of failure a verification ends in. When it passes instead, the test is marked
// failed and the returned kind is only a filler, so a case that expects that very kind still
// fails. Other exceptions go through to the test.
Kind failureOf(const std::function<void()>& verify) {
    try {
        verify();
    } catch (const Failure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "verified";
    return Kind::unreadable;
}

// An independent digest to compare with. The program prints 64 hex digits and then the file name,
// so only the first 64 characters are read; the result is empty or shorter when the command could
// not run. The path is put in single quotes and must not contain one.
std::string sha256sum(const std::string& path) {
    std::string command = "sha256sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    char digest[65] = {};
    size_t count = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, count);
}

} // namespace

TEST_F(UpdateFeedTest, AGoodFeedVerifies) {
    // No earlier signing time is given, so the age check has nothing to compare with.
    UpdateFeed::Release release = UpdateFeed::verify(signedText(feed()), publicKey, std::nullopt);
    UpdateFeed::Release expected{
        .version = "1.4.0",
        .notes = "Faster scans – and “quotes”.",
        .url = "https://releases.example.com/tarrow/1.4.0/Tarrow-1.4.0.tar.gz",
        .sha256 = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90",
        .size = 12345678,
        .page = "https://example.com/tarrow/releases/1.4.0",
        .minimumSystem = "Debian 12",
        .signedAt = signedAt(),
    };
    EXPECT_EQ(release, expected);
}

TEST_F(UpdateFeedTest, ReadsOptionalFieldsAndIgnoresUnknownKeys) {
    // The changes are made before signing, so they test the reading of fields and not the
    // signature. A page that is no URL is dropped, whereas a bad download URL fails the feed.
    std::string text = signedWith([](nlohmann::json& f) {
        f["app"].erase("notes");
        f["app"].erase("minimumSystem");
        f["app"]["page"] = "not a url";
        f["app"]["size"] = 1234.9;
        f["app"]["channel"] = "beta";
        // An unknown member is not looked into: its plain-http URL does not trip the check on the
        // download.
        f["mirror"] = {{"url", "http://mirror.example.com/"}};
    });
    UpdateFeed::Release release = UpdateFeed::verify(text, publicKey, std::nullopt);
    EXPECT_EQ(release.notes, "");
    EXPECT_EQ(release.page, std::nullopt);
    EXPECT_EQ(release.minimumSystem, std::nullopt);
    EXPECT_EQ(release.size, 1234); // the fraction is cut off

    // A plain-http page is not the download, so it passes.
    text = signedWith([](nlohmann::json& f) { f["app"]["page"] = "http://example.com/notes"; });
    EXPECT_EQ(UpdateFeed::verify(text, publicKey, std::nullopt).page, "http://example.com/notes");
}

TEST_F(UpdateFeedTest, SignatureCoversTheCanonicalBytesWhateverTheKeyOrder) {
    nlohmann::json object = feed();
    // The canonical form sorts the keys at each level, leaves out the signature and spaces, and
    // writes the slash and the accented letter as they are.
    EXPECT_EQ(UpdateFeed::canonical(nlohmann::json{{"b", 1}, {"a", {{"d", "x/y"}, {"c", "é"}}}, {"signature", "s"}}),
              R"({"a":{"c":"é","d":"x/y"},"b":1})");

    // The same object written by hand with its keys in another order, and "/" escaped.
    std::string signature = UpdateFeed::sign(object, key)["signature"];
    // The signature comes from the object above, but the bytes around it differ. This verifies
    // only if the text is parsed and brought to canonical form before the signature is checked.
    std::string reordered =
        R"({"signature":")" + signature +
        R"(","app":{"url":"https:\/\/releases.example.com\/tarrow\/1.4.0\/Tarrow-1.4.0.tar.gz",)"
        R"("size":12345678,"sha256":"A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90",)"
        R"("version":"1.4.0","notes":"Faster scans – and “quotes”.","minimumSystem":"Debian 12",)"
        R"("page":"https://example.com/tarrow/releases/1.4.0"},"signedAt":"2026-12-14T08:22:14Z"})";
    EXPECT_EQ(UpdateFeed::verify(reordered, publicKey, std::nullopt).version, "1.4.0");
}

TEST_F(UpdateFeedTest, EachBadFeedFailsWithTheFirstCheckItBreaks) {
    const std::string good = signedText(feed());
    // Keeps the signature made for version 1.4.0 while the content now says 9.9.9.
    nlohmann::json tampered = nlohmann::json::parse(good);
    tampered["app"]["version"] = "9.9.9";
    nlohmann::json otherKey = UpdateFeed::sign(feed(), UpdateKey::generate());
    // Two faults at once, a stale signature and no release: the signature has to be reported,
    // since the content is not judged before it.
    nlohmann::json tamperedAndBroken = nlohmann::json::parse(good);
    tamperedAndBroken.erase("app");
    // The signed text with a key given twice: parsers differ on which of the two counts.
    auto withSecond = [&](std::string_view after, std::string_view member) {
        // Works on the text because a parsed object cannot hold a key twice. The member given must
        // end in a comma to keep the JSON valid: after the first brace, a second signedAt goes in
        // ahead of the app member.
        std::string text = good;
        text.insert(text.find(after) + after.size(), member);
        return text;
    };

    struct Case {
        const char* what;
        std::string data;
        std::string publicKey;
        std::optional<Instant> lastSignedAt;
        Kind expected;
    };
    // Stands for no feed seen before, which keeps the age check out of the cases that use it.
    const std::optional<Instant> none;
    // The checks run in the order readable, signed, signature good, fields, https, age, and cases
    // with two faults pin that down. An empty object lacks signature and release but counts as
    // unsigned, and an http download that is also too old counts as not https. A signature that is
    // not Base64 counts as missing, while AAAA decodes to three bytes and so counts as wrong.
    const Case cases[] = {
        {"not JSON", "updates", publicKey, none, Kind::unreadable},
        {"empty", "", publicKey, none, Kind::unreadable},
        {"a JSON array", "[1, 2]", publicKey, none, Kind::unreadable},
        {"a JSON text", R"("signature")", publicKey, none, Kind::unreadable},
        {"nested absurdly deep",
         R"({"signature":"AA==","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}", publicKey, none,
         Kind::unreadable},
        {"a top-level key twice", withSecond("{", R"("signedAt":"2030-01-01T00:00:00Z",)"), publicKey, none,
         Kind::unreadable},
        {"a release key twice", withSecond(R"("app":{)", R"("url":"http://elsewhere.example.com/t.tar.gz",)"),
         publicKey, none, Kind::unreadable},
        {"empty object", "{}", publicKey, none, Kind::unsignedFeed},
        {"no signature", feed().dump(), publicKey, none, Kind::unsignedFeed},
        {"signature a number", R"({"signature":12,"app":{}})", publicKey, none, Kind::unsignedFeed},
        {"signature not Base64", R"({"signature":"not base64!","app":{}})", publicKey, none, Kind::unsignedFeed},
        {"signature without padding", R"({"signature":"YQ","app":{}})", publicKey, none, Kind::unsignedFeed},
        {"public key not Base64", good, "not a key", none, Kind::badSignature},
        {"public key too short", good, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", none, Kind::badSignature},
        {"version changed after signing", tampered.dump(), publicKey, none, Kind::badSignature},
        {"signed by another key", otherKey.dump(), publicKey, none, Kind::badSignature},
        {"changed and missing its release", tamperedAndBroken.dump(), publicKey, none, Kind::badSignature},
        {"signature of the wrong length", R"({"signature":"AAAA","app":{}})", publicKey, none, Kind::badSignature},
        {"no app", signedWith([](auto& f) { f.erase("app"); }), publicKey, none, Kind::unreadable},
        {"app not an object", signedWith([](auto& f) { f["app"] = "1.4.0"; }), publicKey, none, Kind::unreadable},
        {"version a number", signedWith([](auto& f) { f["app"]["version"] = 1.4; }), publicKey, none, Kind::unreadable},
        {"url not a URL", signedWith([](auto& f) { f["app"]["url"] = "https://exa mple.com/a"; }), publicKey, none,
         Kind::unreadable},
        {"url empty", signedWith([](auto& f) { f["app"]["url"] = ""; }), publicKey, none, Kind::unreadable},
        {"sha256 missing", signedWith([](auto& f) { f["app"].erase("sha256"); }), publicKey, none, Kind::unreadable},
        {"size a text", signedWith([](auto& f) { f["app"]["size"] = "12345678"; }), publicKey, none, Kind::unreadable},
        {"size beyond 64 bits", signedWith([](auto& f) { f["app"]["size"] = 1e30; }), publicKey, none,
         Kind::unreadable},
        {"size beyond signed 64 bits", signedWith([](auto& f) { f["app"]["size"] = 18446744073709551615ULL; }),
         publicKey, none, Kind::unreadable},
        {"signedAt missing", signedWith([](auto& f) { f.erase("signedAt"); }), publicKey, none, Kind::unreadable},
        {"signedAt with fractional seconds", signedWith([](auto& f) { f["signedAt"] = "2026-12-14T08:22:14.5Z"; }),
         publicKey, none, Kind::unreadable},
        {"signedAt without a zone", signedWith([](auto& f) { f["signedAt"] = "2026-12-14T08:22:14"; }), publicKey, none,
         Kind::unreadable},
        {"http download", signedWith([](auto& f) { f["app"]["url"] = "http://releases.example.com/t.tar.gz"; }),
         publicKey, none, Kind::notHTTPS},
        {"upper-case scheme", signedWith([](auto& f) { f["app"]["url"] = "HTTPS://releases.example.com/t.tar.gz"; }),
         publicKey, none, Kind::notHTTPS},
        {"no scheme", signedWith([](auto& f) { f["app"]["url"] = "//releases.example.com/t.tar.gz"; }), publicKey, none,
         Kind::notHTTPS},
        {"http and stale", signedWith([](auto& f) { f["app"]["url"] = "http://releases.example.com/t.tar.gz"; }),
         publicKey, signedAt() + 1, Kind::notHTTPS},
        {"a second older than the last", good, publicKey, signedAt() + 1, Kind::stale},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { UpdateFeed::verify(c.data, c.publicKey, c.lastSignedAt); }), c.expected) << c.what;
}

TEST_F(UpdateFeedTest, AFeedAsOldAsTheLastOnePasses) {
    const std::string good = signedText(feed());
    // Only a strictly older feed is stale. An equal time passes, so the same feed can be fetched
    // again, while the table above shows that one second older fails.
    EXPECT_EQ(UpdateFeed::verify(good, publicKey, signedAt()).signedAt, signedAt());
    EXPECT_EQ(UpdateFeed::verify(good, publicKey, signedAt() - 3600).signedAt, signedAt());
    // 09:22:14 at one hour ahead of UTC is 08:22:14 UTC, so this is the same moment written
    // differently; times are compared as moments, not as text.
    std::string offset = signedWith([](auto& f) { f["signedAt"] = "2026-12-14T09:22:14+01:00"; });
    EXPECT_EQ(UpdateFeed::verify(offset, publicKey, signedAt()).signedAt, signedAt());
}

TEST(UpdateFeed, FailuresSayWhatHappened) {
    // The texts are compared byte for byte, with their curly apostrophes, so a straight one in
    // either place would fail.
    const std::pair<Kind, const char*> texts[] = {
        {Kind::unreadable, "The update information couldn’t be read."},
        {Kind::unsignedFeed, "The update information isn’t signed."},
        {Kind::badSignature, "The update information isn’t signed by Quenby, so it was ignored."},
        {Kind::stale, "The update information is older than one already seen, so it was ignored."},
        {Kind::notHTTPS, "The update’s download isn’t over a secure connection, so it was ignored."},
    };
    for (const auto& [kind, text] : texts) EXPECT_STREQ(Failure(kind).what(), text);
}

TEST(UpdateFeed, BuiltInLocationAndKey) {
    // No address (a build that doesn't check for updates), or an https one.
    EXPECT_TRUE(UpdateFeed::feedURL.empty() || UpdateFeed::feedURL.starts_with("https://"));
    // A well-formed key: a feed is judged by its signature, not turned away as unsigned or unreadable.
    EXPECT_EQ(UpdateFeed::publicKey.size(), 44u);
    // The feed is signed by a key made on the spot, and its app member is a number. The bad
    // signature is reported and not the bad content, because the signature is checked first.
    EXPECT_EQ(failureOf([] {
                  UpdateFeed::verify(UpdateFeed::sign(nlohmann::json{{"app", 1}}, UpdateKey::generate()).dump(),
                                     UpdateFeed::publicKey, std::nullopt);
              }),
              Kind::badSignature);
}

TEST(UpdateFeed, SignRefusesWhatIsNotAnObject) {
    // The signature is stored as a member of the object, and an array has no place for one. This
    // is an error of the caller, so it has a different type from the verification failures.
    EXPECT_THROW(UpdateFeed::sign(nlohmann::json::array(), UpdateKey::generate()), UserError);
}

TEST(UpdateFeed, IsNewerComparesDigitRunsByValue) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Runs of digits compare as numbers, so 10 comes after 9 although its text sorts before it,
    // and 02 equals 2. Equal versions are not newer in either direction, and an empty text orders
    // before a version. The widest runs here have 24 digits, so they cannot be compared by way of
    // 64-bit integers.
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2.0", "1.2", true}, // the longer text orders after its own prefix
        {"1.2", "1.2.0", false},
        {"1.2", "1.2", false},
        {"2.0", "1.99.99", true},
        {"1.02", "1.2", false}, // equal by value
        {"1.2", "1.02", false},
        {"0.10.0", "0.9.12", true},
        {"1.2.3", "1.2.3-beta", false},
        {"100000000000000000000001", "100000000000000000000000", true}, // runs wider than 64 bits
        {"", "1", false},
        {"1", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateFeed::isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateFeed, Sha256KnownAnswers) {
    TempDir dir;
    // Covers empty input, a short one, one of 56 bytes, whose padding no longer fits in the same
    // 64-byte block, and a million bytes.
    const std::pair<std::string, const char*> vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    int n = 0;
    // The counter gives each vector a file of its own.
    for (const auto& [content, digest] : vectors)
        EXPECT_EQ(UpdateFeed::sha256(dir.write("vector-" + std::to_string(n++), content)), digest);
}

TEST(UpdateFeed, Sha256OfPieceBoundaries) {
    TempDir dir;
    const size_t piece = UpdateFeed::hashPieceSize;
    // One byte short of a piece, exactly one, one byte over, and two full pieces. With the exact
    // multiples no partial piece marks the end, and the digest must still come out right.
    for (size_t size : {piece - 1, piece, piece + 1, 2 * piece}) {
        std::string content(size, '\0');
        // The added i / 7 keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is
        // 36.
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
        std::string path = dir.write("boundary-" + std::to_string(size), content);
        EXPECT_EQ(UpdateFeed::sha256(path), sha256sum(path)) << size;
    }
}

TEST(UpdateFeed, Sha256FailsOnWhatCannotBeRead) {
    TempDir dir;
    try {
        UpdateFeed::sha256(dir / "missing.tar.gz");
        ADD_FAILURE() << "hashed a missing file";
    } catch (const UserError& error) {
        // The message has to carry both the path and the system's reason.
        EXPECT_EQ(std::string(error.what()),
                  "Couldn’t read " + (dir / "missing.tar.gz") + ": No such file or directory.");
    }
    EXPECT_THROW(UpdateFeed::sha256(dir.path()), UserError); // a folder opens but cannot be read
}

// A 50 MB download is hashed one piece at a time: the process's peak memory grows by about a
// piece, not by the file's size. The file is sparse with marks around piece boundaries, so it
// costs no memory to make, and its digest comes from sha256sum.
TEST(UpdateFeed, Sha256OfALargeFileUsesBoundedMemory) {
    TempDir dir;
    const std::string path = dir / "large.tar.gz";
    const off_t size = 50'000'003;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Extends the empty file to its full size without writing data, so the space reads as zeros.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const off_t piece = static_cast<off_t>(UpdateFeed::hashPieceSize);
    // The mark at piece - 3 crosses the first boundary, and the next one then overwrites its last
    // two bytes. The last mark ends exactly at the end of the file, so it does not make it longer.
    for (off_t at : {off_t{0}, piece - 3, piece, 7 * piece + 11, 25 * piece, size - 5}) {
        const char mark[] = "mark!";
        ASSERT_EQ(::pwrite(fd, mark, 5, at), 5);
    }
    ASSERT_EQ(::close(fd), 0);
    const std::string expected = sha256sum(path);
    // Stops here when sha256sum gave no full digest, so that a missing program is not taken for a
    // wrong hash.
    ASSERT_EQ(expected.size(), 64u);

    // On Linux the peak is given in KiB and never goes down, so the difference is what hashing
    // added to it. The file is about 48,828 KiB and the limit is 16,384, so loading it whole would
    // show. The sha256sum run came earlier and in a child process, which these figures leave out.
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(UpdateFeed::sha256(path), expected);
    ::getrusage(RUSAGE_SELF, &after);
    const long grownKiB = after.ru_maxrss - before.ru_maxrss;
    EXPECT_LT(grownKiB, 16 * 1024) << "peak memory grew by " << grownKiB << " KiB";
}

TEST(UpdateKey, CreatesAnOwnerOnlyKeyFileAndNeverReplacesIt) {
    TempDir dir;
    const std::string path = dir / "release/keys/update-key";
    // The folders on the way to the key do not exist yet, so creating the key has to make them
    // too.
    std::string publicKey = UpdateKey::create(path);
    EXPECT_EQ(publicKey.size(), 44u);

    struct stat file {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    // Deriving the public half from the stored file must give what creation returned; otherwise
    // feeds signed with the file would not verify under the published key.
    EXPECT_EQ(UpdateKey::publicKey(UpdateKey::load(path)), publicKey);

    // A second creation fails but still tells the public half of the key that is there, so it can
    // be looked up without touching the file.
    try {
        UpdateKey::create(path);
        ADD_FAILURE() << "replaced a key";
    } catch (const UpdateKey::Error& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(std::string(error.what()), "An update key already exists. Its public half is " + publicKey);
    }

    // Something at the path that is not a key is left alone too.
    const std::string stray = dir.write("stray", "keep me\n");
    EXPECT_THROW(UpdateKey::create(stray), UpdateKey::Error);
    // The bytes must be the same as before the failed creation, line break included.
    EXPECT_EQ(Files::read(stray), "keep me\n");
}

TEST(UpdateKey, LoadsOnlyAKey) {
    TempDir dir;
    const std::string missing = dir / "missing";
    try {
        UpdateKey::load(missing);
        ADD_FAILURE() << "loaded a missing key";
    } catch (const UpdateKey::Error& error) {
        EXPECT_EQ(std::string(error.what()), "No update key in " + missing + " (run: tarrow-release keygen).");
    }
    // The first text is valid Base64 but decodes to just three bytes; the second is not Base64 at
    // all.
    EXPECT_THROW(UpdateKey::load(dir.write("short", "AAAA\n")), UpdateKey::Error);
    EXPECT_THROW(UpdateKey::load(dir.write("text", "not a key at all\n")), UpdateKey::Error);

    // The file holds the Base64 text of the raw key; a trailing line break is fine.
    UpdateFeed::PrivateKey key = UpdateKey::generate();
    // The raw key bytes are viewed as characters only to fit the encoder's parameter; nothing is
    // converted.
    std::string text = Crypto::base64(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    EXPECT_EQ(UpdateKey::load(dir.write("key", text + "\n")), key);
    EXPECT_EQ(UpdateKey::load(dir.write("key-bare", text)), key);
}

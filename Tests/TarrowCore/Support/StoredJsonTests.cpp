/*
 * Checks the JSON form records are stored in, from single strings and numbers up to whole structs.
 * A struct lists its fields once in a static `fields` function, and encoding, decoding and field
 * lookups all work from that table. The tests go from the writer to the sample types, then to
 * round trips, refused input and the lookups by name.
 */
#include "Support/StoredJson.h"

#include <nlohmann/json.hpp>

#include <array>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

TEST(StoredJson, WritesCompactOrderedObjects) {
    StoredJson::Writer w;
    std::optional<std::string> absent;
    std::optional<bool> present = true;
    // The writer places the commas itself and keeps the order of the calls. An empty optional
    // leaves out its key as well, so "gone" doesn't appear, and a slash in text is written as \/.
    w.beginObject()
        .field("z", 1)
        .field("a", "x/y")
        .optionalField("gone", absent)
        .optionalField("err", present)
        .key("list")
        .beginArray()
        .value(1.5)
        .value(false)
        .null()
        .beginObject()
        .endObject()
        .endArray()
        .endObject();
    EXPECT_EQ(w.text(), R"({"z":1,"a":"x\/y","err":true,"list":[1.5,false,null,{}]})");
}

TEST(StoredJson, EscapesTextAndKeepsUtf8) {
    std::string out;
    StoredJson::appendString(out, "q\"b\\ /\n\t\x01 é🙂");
    EXPECT_EQ(out, "\"q\\\"b\\\\ \\/\\n\\t\\u0001 é🙂\"");
    out.clear();
    // Each of the two bytes gets its own replacement: 0xFF never occurs in UTF-8, and 0xC3 opens a
    // two-byte sequence that the text's end cuts off.
    StoredJson::appendString(out, "bad\xff\xc3"); // invalid bytes become U+FFFD
    EXPECT_EQ(out, "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), "bad\uFFFD\uFFFD");
}

TEST(StoredJson, WritesNumbersWithoutNeedlessFractions) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-3, "-3"},
        {1797234736504, "1797234736504"},
        {0.1, "0.1"},
        {819092134.25, "819092134.25"},
        {1e-7, "1e-07"},
        {1.0 / 0.0, "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        StoredJson::appendNumber(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
        // Infinity has no JSON number and is written as null, which can't be read back as a
        // double.
        if (std::string(c.text) != "null") {
            EXPECT_DOUBLE_EQ(nlohmann::json::parse(out).get<double>(), c.value);
        }
    }
}

TEST(StoredJson, WritesInstantsAsSecondsSince2001) {
    StoredJson::Writer w;
    // 2001 began at Unix second 978307200, so 978307260.5 is stored as 60.5.
    w.beginObject().field("t", Instant{978307260.5}).endObject();
    EXPECT_EQ(w.text(), R"({"t":60.5})");
}

namespace {

// A record with every kind of field the stored form knows.
struct Part {
    std::string name;
    std::optional<uint64_t> size;

    // Passes each field's name, member pointer and rule to whatever visitor is given, so one table
    // serves both directions.
    template <typename Field>
    static void fields(Field&& field) {
        field("name", &Part::name, StoredJson::required);
        field("size", &Part::size, StoredJson::optional);
    }
    bool operator==(const Part&) const = default;
};

enum class Colour { red, blue };

// Covers the four rules: required, optional, lenient and whenTrue. Tests below rely on the order
// and number of the fields in its table, so a change there also changes their expected text, index
// and bit mask.
struct Sample {
    std::string id;
    Instant at;
    int32_t pid = 0;
    Colour colour = Colour::red;
    std::vector<Part> parts;
    std::optional<Part> main;
    std::optional<std::string> note;
    std::optional<std::string> hint;
    bool flagged = false;

    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        // The order of these calls is the order of the keys in the output, and the position
        // counted from 0 is the index that withField returns.
        field("id", &Sample::id, required);
        field("at", &Sample::at, required);
        field("pid", &Sample::pid, required);
        field("colour", &Sample::colour, required);
        field("parts", &Sample::parts, required);
        field("main", &Sample::main, optional);
        field("note", &Sample::note, optional);
        field("hint", &Sample::hint, lenient);
        // Written only when true; a missing key reads back as false.
        field("flagged", &Sample::flagged, whenTrue);
    }
    bool operator==(const Sample&) const = default;
};

} // namespace

// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// that encloses its template, and before the first use that needs it.
template <>
struct StoredJson::EnumNames<Colour> {
    static constexpr std::array<std::pair<Colour, std::string_view>, 2> names = {
        {{Colour::red, "red"}, {Colour::blue, "blue"}}};
};

TEST(StoredJson, RecordsRoundTripThroughTheirFieldTable) {
    // The size is the largest uint64_t, which a detour through double would round; 978307261.5 is
    // stored as 61.5.
    Sample sample{"a/b",
                  Instant{978307261.5},
                  -7,
                  Colour::blue,
                  {{"x", 18446744073709551615ull}, {"y", std::nullopt}},
                  Part{"m", 3},
                  "n",
                  std::nullopt,
                  true};
    const std::string text = StoredJson::encode(sample);
    EXPECT_EQ(text, R"({"id":"a\/b","at":61.5,"pid":-7,"colour":"blue",)"
                    R"("parts":[{"name":"x","size":18446744073709551615},{"name":"y"}],)"
                    R"("main":{"name":"m","size":3},"note":"n","flagged":true})");
    EXPECT_EQ(StoredJson::decodeText<Sample>(text), sample);

    // With the optional fields cleared their keys vanish, but `parts` is required and stays as an
    // empty list.
    sample.flagged = false;
    sample.main.reset();
    sample.note.reset();
    sample.parts.clear();
    EXPECT_EQ(StoredJson::encode(sample), R"({"id":"a\/b","at":61.5,"pid":-7,"colour":"blue","parts":[]})");
    EXPECT_EQ(StoredJson::decodeText<Sample>(StoredJson::encode(sample)), sample);
}

TEST(StoredJson, DecodingRejectsMissingAndMistypedFields) {
    // Holds just the five required fields. A case may repeat one of them in its extra text, and
    // the later value counts: "pid":3.0 below replaces 2.
    const std::string base = R"("id":"a","at":1,"pid":2,"colour":"red","parts":[])";
    auto decodes = [&](const std::string& extra) { return StoredJson::decodeText<Sample>("{" + base + extra + "}"); };
    struct Case {
        const char* extra;
        bool decodes;
    };
    // Null counts as absent for fields that aren't required, and unknown keys are skipped. Numbers
    // must fit their type: -1 is refused for an unsigned size, and 4294967296 (2^32) for a 32-bit
    // pid.
    const Case cases[] = {
        {"", true},
        {R"(,"note":null,"main":null,"flagged":null,"unknown":[1])", true},
        {R"(,"hint":5)", true}, // a lenient field of another type reads as none
        {R"(,"note":5)", false},
        {R"(,"main":{"size":1})", false},
        {R"(,"parts":[{"name":"x","size":-1}])", false},
        {R"(,"parts":{})", false},
        {R"(,"flagged":"yes")", false},
        {R"(,"colour":"green")", false},
        {R"(,"pid":2.5)", false},
        {R"(,"pid":4294967296)", false},
        {R"(,"id":null)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(decodes(c.extra).has_value(), c.decodes) << c.extra;
    // A number written with a fraction is accepted for an integer when the fraction is zero,
    // unlike 2.5 above.
    EXPECT_EQ(decodes(R"(,"pid":3.0)")->pid, 3);
    EXPECT_EQ(decodes(R"(,"hint":5)")->hint, std::nullopt);

    // Takes out one required key at a time, so each is shown to be needed by itself.
    for (const char* key : {"id", "at", "pid", "colour", "parts"}) {
        auto object = nlohmann::json::parse("{" + base + "}");
        object.erase(key);
        EXPECT_FALSE(StoredJson::decode<Sample>(object)) << "without " << key;
    }
    // Valid JSON that isn't an object is refused just like text that doesn't parse.
    EXPECT_FALSE(StoredJson::decodeText<Sample>("[]"));
    EXPECT_FALSE(StoredJson::decodeText<Sample>("{"));
}

TEST(StoredJson, FieldLookupsForHandWrittenReaders) {
    std::string seen;
    // The callback gets the member pointer with its own type, which typeid records; `note` is
    // seventh in the table, hence 6. An unknown name gives -1 without calling back.
    EXPECT_EQ(StoredJson::withField<Sample>("note", [&](auto member, auto) { seen = typeid(member).name(); }), 6);
    EXPECT_EQ(seen, typeid(&Sample::note).name());
    EXPECT_EQ(StoredJson::withField<Sample>("other", [](auto, auto) { ADD_FAILURE(); }), -1);
    // Bit i stands for field i: the first five fields are required, so bits 0 to 4 are set.
    EXPECT_EQ(StoredJson::requiredFields<Sample>(), 0b11111u);
}

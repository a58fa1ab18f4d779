#include "Support/StoredJson.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

TEST(StoredJson, WritesCompactOrderedObjects) {
    StoredJson::Writer w;
    std::optional<std::string> absent;
    std::optional<bool> present = true;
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
    StoredJson::appendString(out, "bad\xff\xc3");  // invalid bytes become U+FFFD
    EXPECT_EQ(out, "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), "bad\uFFFD\uFFFD");
}

TEST(StoredJson, WritesNumbersWithoutNeedlessFractions) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {-3, "-3"}, {1797234736504, "1797234736504"}, {0.1, "0.1"},
        {819092134.25, "819092134.25"}, {1e-7, "1e-07"}, {1.0 / 0.0, "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        StoredJson::appendNumber(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
        if (std::string(c.text) != "null") {
            EXPECT_DOUBLE_EQ(nlohmann::json::parse(out).get<double>(), c.value);
        }
    }
}

TEST(StoredJson, WritesInstantsAsSecondsSince2001) {
    StoredJson::Writer w;
    w.beginObject().field("t", Instant{978307260.5}).endObject();
    EXPECT_EQ(w.text(), R"({"t":60.5})");
}

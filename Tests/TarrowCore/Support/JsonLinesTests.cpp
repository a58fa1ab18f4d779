/*
 * Checks the two halves of reading a growing log: splitting text into finished lines with a count
 * of bytes used, and reading a file from an offset.
 */
#include "Support/JsonLines.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(JsonLines, VisitsOnlyCompleteLines) {
    std::vector<std::string> lines;
    size_t consumed = JsonLines::forEachCompleteLine("{\"a\":1}\n\n{\"b\":2}\n{\"c\":",
                                                     [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
    // 8 bytes for the first line, 1 for the blank one and 8 for the third; the unfinished tail
    // isn't counted.
    EXPECT_EQ(consumed, 17u);
    EXPECT_EQ(JsonLines::forEachCompleteLine("partial", [](std::string_view) {}), 0u);
}

TEST(JsonLines, ReadRangeResumesAtAnOffset) {
    TempDir dir;
    std::string path = dir.write("log.jsonl", "0123456789");
    EXPECT_EQ(Files::readRange(path, 3, 4), "3456");
    EXPECT_EQ(Files::readRange(path, 8, 100), "89");
    // An offset past the end gives empty text, while a missing file gives no value.
    EXPECT_EQ(Files::readRange(path, 20, 5), "");
    EXPECT_FALSE(Files::readRange(dir / "missing", 0, 5));
}

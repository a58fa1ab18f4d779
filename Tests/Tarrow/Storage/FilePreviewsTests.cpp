// What the storage model reads for the Files screen's previews: a file's opening lines at
// their limits.

#include "Storage/OpeningLines.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(OpeningLines, KeepsTwoHundredLinesAndSixtyFourKilobytes) {
    QByteArray lines;
    for (int i = 1; i <= 500; ++i) lines += "line " + QByteArray::number(i) + "\n";
    const QString shown = OpeningLines::decode(lines);
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 199);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("line 200")));

    QByteArray ending;
    for (int i = 0; i < 199; ++i) ending += "x\n";
    EXPECT_TRUE(OpeningLines::decode(ending).endsWith(QLatin1Char('\n'))); // 200 lines, the last one empty
    EXPECT_EQ(OpeningLines::decode(""), "");

    // One long line; "é" (two bytes) cut by the limit becomes one replacement character.
    TempDir dir;
    const std::string cut = dir.write("long.txt", std::string(OpeningLines::byteLimit - 1, 'a') + "\xc3\xa9tail");
    const QString read = OpeningLines::read(cut);
    EXPECT_EQ(read.size(), OpeningLines::byteLimit);
    EXPECT_EQ(read.back(), QChar(0xFFFD));
    EXPECT_EQ(read.count(QChar(0xFFFD)), 1);

    // Binary bytes come through as text with replacement characters.
    EXPECT_EQ(OpeningLines::decode(QByteArray("%PDF\xff\xfe", 6)), QStringLiteral("%PDF\uFFFD\uFFFD"));
    EXPECT_EQ(OpeningLines::read(dir / "missing.txt"), QStringLiteral("Can\u2019t read this file."));
}

} // namespace

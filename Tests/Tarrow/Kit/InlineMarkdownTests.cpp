// Release notes from a downloaded feed: inline markup only, everything escaped, web links only.

#include "Kit/InlineMarkdown.h"

#include <gtest/gtest.h>

namespace {

// Cuts off the opening span and the last 7 characters, the length of its closing tag, so that the
// table can leave the wrapper out. A wrong opening is reported but does not stop the test.
QString inner(const QString& html) {
    const QString open = QStringLiteral("<span style=\"white-space: pre-wrap\">");
    EXPECT_TRUE(html.startsWith(open)) << html.toStdString();
    return html.mid(open.size(), html.size() - open.size() - 7);
}

TEST(InlineMarkdown, Table) {
    struct Case {
        const char* markdown;
        const char* html;
    };
    // Block markup such as headings, lists and quotes stays as text, with line breaks turned into
    // br tags. A link whose scheme is not http or https leaves just its label, and the label may
    // itself hold markup. Markers with spaces around them, without a partner or inside a word stay
    // as typed.
    const std::vector<Case> cases = {
        {"**New** scanner", "<b>New</b> scanner"},
        {"__strong__ and _em_ and *em*", "<b>strong</b> and <i>em</i> and <i>em</i>"},
        {"use `tarrow --help`", "use <code>tarrow --help</code>"},
        {"`<b>` stays text", "<code>&lt;b&gt;</code> stays text"},
        {"# Heading\n- item\n> quote", "# Heading<br>- item<br>&gt; quote"},
        {"1. first\n2. second", "1. first<br>2. second"},
        {"<script>alert(1)</script> & \"q\"", "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;"},
        {"[site](https://quenby.example/a?b=1&c=2)", "<a href=\"https://quenby.example/a?b=1&amp;c=2\">site</a>"},
        {"[plain](http://quenby.example)", "<a href=\"http://quenby.example\">plain</a>"},
        {"[bad](javascript:alert(1))", "bad"},
        {"[file](file:///etc/passwd)", "file"},
        {"[**bold link**](https://x.example)", "<a href=\"https://x.example\"><b>bold link</b></a>"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"a ** b", "a ** b"},
        {"unclosed **bold", "unclosed **bold"},
        {"snake_case_name", "snake_case_name"},
        {"two  spaces", "two  spaces"},
        {"", ""},
    };
    // Both sides are decoded as UTF-8, and the markdown is printed on failure to tell which row of
    // the table broke.
    for (const Case& c : cases)
        EXPECT_EQ(inner(InlineMarkdown::toHtml(QString::fromUtf8(c.markdown))), QString::fromUtf8(c.html))
            << c.markdown;
}

} // namespace

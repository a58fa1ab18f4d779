/*
 * Walks the text from left to right and writes rich text as it goes. At a marker it looks ahead
 * for the closing one: if found, the whole span is written and the walk jumps past it, otherwise
 * the marker is written as an ordinary character. The insides of strong, emphasis and link labels
 * go through `convert` again, so spans nest, while code is only escaped.
 */
#include "Kit/InlineMarkdown.h"

#include <QUrl>

namespace InlineMarkdown {

namespace {

QString escaped(QStringView text) { return text.toString().toHtmlEscaped(); }

QString convert(QStringView text);

// The closing marker of a span opened at `open` (just after the opening marker), on the same
// line and not right after a blank; -1 when there is none.
// Underscores inside a word (snake_case) mark nothing.
qsizetype closing(QStringView text, qsizetype open, QStringView marker) {
    // The search starts one past `open`, so a span holds at least one character and `text[i - 1]`
    // lies inside it.
    const bool underscore = marker[0] == QLatin1Char('_');
    for (qsizetype i = open + 1; i + marker.size() <= text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) return -1;
        if (text.sliced(i, marker.size()) != marker || text[i - 1].isSpace()) continue;
        const qsizetype after = i + marker.size();
        // In "_a_b_" the middle underscore is followed by a letter and skipped, so the span closes
        // at the last one and holds "a_b".
        if (underscore && after < text.size() && text[after].isLetterOrNumber()) continue;
        return i;
    }
    return -1;
}

// The ")" that closes a link's address, parentheses inside it balanced; -1 when none.
qsizetype addressEnd(QStringView text, qsizetype start) {
    int depth = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) return -1;
        // The test reads `depth` before lowering it. In "a(b))" the first ")" brings 1 down to 0,
        // and the second finds 0 and closes the link.
        if (text[i] == QLatin1Char('(')) ++depth;
        else if (text[i] == QLatin1Char(')') && depth-- == 0) return i;
    }
    return -1;
}

bool webAddress(const QString& address) {
    // Strict mode rejects a malformed address instead of repairing it, and the host check turns
    // away a bare "https:".
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString convert(QStringView text) {
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('`')) {
            const qsizetype end = text.indexOf(QLatin1Char('`'), i + 1);
            // False both when no closing backtick exists and when the pair is empty; the backtick
            // is then written as it is.
            if (end > i + 1) {
                out += QStringLiteral("<code>") + escaped(text.sliced(i + 1, end - i - 1)) + QStringLiteral("</code>");
                i = end + 1;
                continue;
            }
        } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
            // If a double marker finds no end, only its first character is written and the second
            // is tried alone: "**a*" becomes a plain "*" followed by an emphasised "a".
            const bool strong = i + 1 < text.size() && text[i + 1] == c;
            const QString marker = strong ? QString(2, c) : QString(c);
            const qsizetype open = i + marker.size();
            // An underscore after a letter or digit opens nothing; `closing` applies the matching
            // rule at the other end.
            const bool inWord = c == QLatin1Char('_') && i > 0 && text[i - 1].isLetterOrNumber();
            if (!inWord && open < text.size() && !text[open].isSpace()) {
                const qsizetype end = closing(text, open, marker);
                if (end > 0) {
                    const QString tag = strong ? QStringLiteral("b") : QStringLiteral("i");
                    out += QStringLiteral("<%1>").arg(tag) + convert(text.sliced(open, end - open)) +
                           QStringLiteral("</%1>").arg(tag);
                    i = end + marker.size();
                    continue;
                }
            }
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close > i && close + 1 < text.size() && text[close + 1] == QLatin1Char('(')) {
                const qsizetype end = addressEnd(text, close + 2);
                if (end > close) {
                    const QStringView label = text.sliced(i + 1, close - i - 1);
                    // The view's text is copied here, with blanks around the address dropped
                    // before it is checked.
                    const QString address = text.sliced(close + 2, end - close - 2).trimmed().toString();
                    // Anything but a web address is shown as its text alone.
                    if (webAddress(address))
                        out +=
                            QStringLiteral("<a href=\"%1\">").arg(escaped(QUrl(address).toString(QUrl::FullyEncoded))) +
                            convert(label) + QStringLiteral("</a>");
                    else out += convert(label);
                    i = end + 1;
                    continue;
                }
            }
        }
        if (c == QLatin1Char('\n')) out += QStringLiteral("<br>");
        else out += escaped(text.sliced(i, 1));
        ++i;
    }
    return out;
}

} // namespace

QString toHtml(const QString& markdown) {
    // Blanks as written: the label wraps long lines but keeps runs of spaces.
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + convert(markdown) + QStringLiteral("</span>");
}

} // namespace InlineMarkdown

#pragma once
// Release notes are Markdown written by the maker but shown from a downloaded feed, so they are
// read with inline syntax only and turned into the small rich text a label shows: strong
// (**…**, __…__), emphasis (*…*, _…_), code (`…`) and links ([…](…)) whose address is http or
// https. Block markup (headings, lists, quotes) stays the characters written; every character
// of the notes is HTML-escaped, and line breaks and blanks are kept as written. Markers that
// open nothing are shown as they are.

#include <QString>

namespace InlineMarkdown {

QString toHtml(const QString& markdown);

} // namespace InlineMarkdown

/*
 * Turns clean-up records into the strings and states that a history list shows. The list builder
 * walks the records once, adding recent ones to the weekly totals and asking a callback how many
 * copies of a Trash record remain. That count goes to the row builder, which derives the title,
 * the detail line and the trailing state from it. An unset count means "not known yet" and differs
 * from zero throughout. The detail line and the trailing state test the same conditions in
 * separate chains, so a change to one usually needs the other changed too.
 */
#include "Screens/Storage/Cleanup/HistoryViewModel.h"

#include "Kit/Fmt.h"
#include "ZovazozErar/Format.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

using namespace ZovazozErar;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The record's date in the abbreviated date style and the short time of the user's locale.
QString dateAndTime(Instant when) {
    // The seconds are scaled to milliseconds before the cast, so a fraction of a second is not cut
    // off first.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when.seconds * 1000));
    return text(Format::date(when)) + QStringLiteral(", ") + Fmt::shortTime(local.time(), QLocale());
}

} // namespace

QString HistoryRowViewModel::detailLine(const CleanupRecord& record, std::optional<int> inTrash) {
    QStringList parts{dateAndTime(record.date)};
    // The order matters: a permanent record never consults the count, and a restored one says "put
    // back" even while the count is unknown. The test for a count above zero keeps a record with
    // no moved entries, where 0 equals 0, from reading "all still in the Trash".
    if (record.action == RemovalAction::permanent) parts << QStringLiteral("can’t be undone");
    else if (record.restored) parts << QStringLiteral("put back");
    else if (!inTrash) parts << QStringLiteral("checking the Trash…");
    else if (*inTrash > 0 && *inTrash == static_cast<int>(record.moved.size()))
        parts << QStringLiteral("all still in the Trash");
    else parts << QString::number(*inTrash) + QStringLiteral(" still in the Trash");
    if (record.failed > 0) parts << QString::number(record.failed) + QStringLiteral(" couldn’t be removed");
    if (record.skipped > 0) parts << QString::number(record.skipped) + QStringLiteral(" skipped");
    return parts.join(QStringLiteral(" · "));
}

HistoryRowViewModel HistoryRowViewModel::build(const CleanupRecord& record, std::optional<int> inTrash,
                                               const std::string& locale) {
    HistoryRowViewModel vm;
    vm.id = text(record.id);
    vm.permanent = record.action == RemovalAction::permanent;
    // `items` supplies the number in the title, while `moved` decides whether anything reached the
    // Trash, so the two may differ.
    const bool nothingMoved = !vm.permanent && record.moved.empty();
    const QString count = text(Format::count(record.items, "item", std::nullopt, locale));
    // A Trash clean-up that moved nothing says so, whatever its plan counted.
    vm.title = vm.permanent ? QStringLiteral("Permanently deleted ") + count + QStringLiteral(" · ") +
                                  text(Format::bytes(record.bytes, locale))
               : nothingMoved ? QStringLiteral("Nothing moved to the Trash")
                              : QStringLiteral("Moved ") + count + QStringLiteral(" to the Trash · ") +
                                    text(Format::bytes(record.bytes, locale));
    // Zero replaces an unknown count here, because a record with nothing in the Trash has nothing
    // to wait for and must not say "checking the Trash…".
    if (vm.permanent || nothingMoved) inTrash = 0;
    vm.detail = detailLine(record, inTrash);
    if (!record.titles.empty()) {
        // At most four titles are listed: four are joined as they are, while five give the first
        // four followed by an ellipsis. With no titles the field stays unset.
        QStringList first;
        for (size_t i = 0; i < record.titles.size() && i < 4; ++i) first << text(record.titles[i]);
        vm.titles = first.join(QStringLiteral(", ")) + (record.titles.size() >= 5 ? QStringLiteral("…") : QString());
    }
    // The first match wins. The unknown count has to be ruled out before the later branches
    // dereference it.
    if (vm.permanent) {
        vm.trailing = Trailing::noUndo;
        vm.trailingText = QStringLiteral("No undo");
    } else if (nothingMoved) {
        // Nothing went to the Trash, so nothing was emptied from it either.
        vm.trailing = Trailing::nothingMoved;
        vm.trailingText = QStringLiteral("Nothing moved");
    } else if (record.restored) {
        vm.trailing = Trailing::putBack;
        vm.trailingText = QStringLiteral("Put back");
    } else if (!inTrash) {
        // Not "Trash emptied" before the Trash has been looked at.
        vm.trailing = Trailing::checking;
        vm.trailingText = QStringLiteral("Checking…");
    } else if (*inTrash > 0 && *inTrash == static_cast<int>(record.moved.size())) {
        // With five moved entries, a count of 5 gives "Undo", 3 gives "Put back 3" and 0 gives
        // "Trash emptied".
        vm.trailing = Trailing::undo;
        vm.trailingText = QStringLiteral("Undo");
    } else if (*inTrash > 0) {
        vm.trailing = Trailing::putBackSome;
        vm.trailingText = QStringLiteral("Put back %1").arg(*inTrash);
    } else {
        vm.trailing = Trailing::trashEmptied;
        vm.trailingText = QStringLiteral("Trash emptied");
    }
    return vm;
}

HistoryViewModel HistoryViewModel::build(const std::vector<CleanupRecord>& shown, Instant now,
                                         const std::function<std::optional<int>(const CleanupRecord&)>& inTrash,
                                         const std::string& locale) {
    HistoryViewModel vm;
    if (shown.empty()) {
        vm.subtitle = QStringLiteral("Nothing removed yet.");
        return vm;
    }
    int64_t week = 0, freed = 0;
    for (const CleanupRecord& record : shown) {
        // The comparison is strict, so a record exactly 604,800 seconds old is outside the week.
        // Older records still get a row; they only stay out of the totals.
        if (record.date.seconds > now.seconds - weekSeconds) {
            ++week;
            freed += record.bytes;
        }
        // The condition groups as (Trash record and callback present). Otherwise the count is a
        // known zero, not an unset one, so the row does not claim that a check is under way.
        const std::optional<int> copies = record.action == RemovalAction::trash && inTrash ? inTrash(record) : 0;
        vm.rows.push_back(HistoryRowViewModel::build(record, copies, locale));
    }
    vm.subtitle = text(Format::count(week, "clean-up", std::nullopt, locale)) + QStringLiteral(" this week · ") +
                  text(Format::bytes(freed, locale)) + QStringLiteral(" freed");
    // Set only when there are rows, since the early return for an empty history leaves the note
    // unset.
    vm.note = QStringLiteral(
        "Undo puts items back exactly where they were. Once the Trash is emptied, they can’t be "
        "recovered.");
    return vm;
}

HistoryViewModel HistoryViewModel::reading() {
    HistoryViewModel vm;
    vm.subtitle = QStringLiteral("Reading the clean-up history…");
    return vm;
}

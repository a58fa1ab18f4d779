/*
 * Turns a scanned file into the finished texts, mark, outline and badges a painter needs. The
 * result is a snapshot: selection, focus and the age relative to `now` are settled when it is
 * built, so a change in one of them calls for a new build.
 */
#include "Screens/Storage/Files/FileCellViewModel.h"

#include "ZovazozErar/Format.h"

#include <QMimeDatabase>

using namespace ZovazozErar;

namespace {

const QString dot = QStringLiteral(" \u00b7 ");

// Selection is tested first, so a selected file shows the check whatever its level. An unselected
// file in use gets the open ring like a removable one; the levels left over get the lock.
FileCellViewModel::Mark markOf(Level level, bool selected) {
    if (selected) return FileCellViewModel::Mark::selected;
    if (isRemovable(level) || level == Level::inUse) return FileCellViewModel::Mark::open;
    return FileCellViewModel::Mark::locked;
}

} // namespace

QString thumbnailSymbol(FileKind kind) {
    switch (kind) {
    case FileKind::video: return QStringLiteral("play-rectangle");
    case FileKind::image: return QStringLiteral("photo");
    default: return QStringLiteral("doc-text");
    }
}

FileCellViewModel FileCellViewModel::build(const FileEntry& file, bool selected, bool focused, Instant now,
                                           const std::string& locale) {
    FileCellViewModel vm;
    vm.path = file.path;
    vm.name = QString::fromStdString(file.name);
    vm.size = QString::fromStdString(Format::bytes(file.bytes, locale));
    vm.age = QString::fromStdString(Format::relative(file.modified, now, locale));
    // Joined from the two texts above, which must be set by now. If they read "2 MB" and "3 days
    // ago", the caption is "2 MB · 3 days ago", and the accessible text later puts the name in
    // front of it.
    vm.caption = vm.size + dot + vm.age;
    vm.kind = QString::fromUtf8(label(file.kind));
    vm.project = file.project ? QString::fromStdString(*file.project) : QStringLiteral("\u2014");
    vm.level = file.level;
    vm.fileKind = file.kind;
    vm.mark = markOf(file.level, selected);
    if (vm.mark == Mark::locked) vm.markHelp = QStringLiteral("Never removed");
    vm.outline = selected ? Outline::selection : focused ? Outline::focus : Outline::none;
    vm.thumbnail = isPicture(file.kind);
    if (!vm.thumbnail) {
        // Looked up once per cell rather than on every paint: by the name only, never the contents.
        static const QMimeDatabase types;
        vm.fileType = types.mimeTypeForFile(QString::fromStdString(file.path), QMimeDatabase::MatchExtension).name();
    }
    vm.placeholderSymbol = thumbnailSymbol(file.kind);
    vm.playBadge = file.kind == FileKind::video;
    vm.openSessionBadge = file.level == Level::inUse;
    vm.accessibleText = vm.name + dot + vm.caption;
    return vm;
}

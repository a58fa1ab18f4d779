#include "Demo/DemoFolder.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString parentFor(const QString& runtimeDir) {
    // A relative one would put the folder below wherever the app was started.
    return runtimeDir.startsWith(QLatin1Char('/')) && DemoFolder::isPrivate(runtimeDir) ? runtimeDir : QDir::tempPath();
}

} // namespace

DemoFolder::DemoFolder(const QString& runtimeDir)
    : dir_(parentFor(runtimeDir) + QStringLiteral("/tarrow-demo-XXXXXX")) {}

bool DemoFolder::isPrivate(const QString& folder) {
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

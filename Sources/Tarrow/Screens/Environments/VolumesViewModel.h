#pragma once
// The Docker volume browser: three tiles by how the volumes are used, the order and the "not
// in use" filter, the ticked volumes and the delete confirmation, the rows, and the three
// display states (no scan yet, Docker missing, the list). Pure: the widget lays this out and
// keeps the presentation state (`VolumesState`).
//
// Nothing may be deleted while the scan could not tell which containers use the volumes
// (`Volumes::Scan::usersKnown` false): every volume would look unused.

#include "Screens/Environments/ResourceRowViewModel.h"

#include "Kit/PillStyles.h"
#include "Kit/Theme.h"

#include "Activity/Volumes.h"
#include "Support/Instant.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

enum class VolumeSort { size, lastUsed, created, name };

namespace VolumeSorts {
std::vector<VolumeSort> all();
QString title(VolumeSort sort); // "Size", "Last used", "Created", "Name"
std::optional<VolumeSort> fromRaw(std::string_view raw);
} // namespace VolumeSorts

// What the browser keeps while it is shown.
struct VolumesState {
    VolumeSort sort = VolumeSort::size;
    bool notInUseOnly = false;
    std::set<std::string> selected; // volume ids
    bool operator==(const VolumesState&) const = default;
};

struct VolumeTileViewModel {
    QString title;
    Theme::Paint color;
    QString size;
    QString count; // "2 volumes · Used by a running container"
    bool operator==(const VolumeTileViewModel&) const = default;
};

struct VolumeRowViewModel {
    ContainerVolume volume;
    QString id;
    QString name;     // the display name
    QString nameHelp; // Docker's whole name
    QString subtitle;
    QString created;
    QString createdHelp;
    QString size;
    QString lastUsed;
    QString lastUsedHelp;
    PillStyle status;
    QString statusHelp;
    WhoCellViewModel who;
    bool selected = false;
    bool canChoose = false; // the checkbox and the "Delete" button
    QString deleteHelp;
    bool operator==(const VolumeRowViewModel&) const = default;
};

struct VolumesViewModel {
    enum class Display { measuring, note, list };
    Display display = Display::measuring;
    QString note; // the whole page's text in the first two states
    std::vector<VolumeTileViewModel> tiles;
    QStringList sortTitles;
    int sortIndex = 0;
    bool notInUseOnly = false;
    std::optional<QString> busy; // "Deleting…", "Measuring…"
    bool canSelectAll = false;
    QString deleteButton;
    bool canDelete = false;
    std::optional<QString> scanNote; // why some of the list is unknown
    std::vector<VolumeRowViewModel> rows;
    std::optional<QString> listEmpty;

    struct Inputs {
        const Volumes::Scan* scan = nullptr; // none before the first scan
        bool loading = false;
        bool deleting = false;
        VolumesState state;
        SessionLookup lookup;
        QLocale locale;
        QTimeZone zone = QTimeZone::systemTimeZone();
    };
    static VolumesViewModel build(const Inputs& in, Instant now);
    bool operator==(const VolumesViewModel&) const = default;
};

namespace VolumesPage {

inline const QString footnote = QStringLiteral(
    "Docker doesn’t record when a volume was last used. “Last used” is when a container using it last ran, or the "
    "last time this app saw it in use. It’s unknown for a volume whose containers have all been removed, from "
    "before the app was watching.");

// The scanned volumes in the order of `sort`; `now` serves every comparison.
std::vector<ContainerVolume> sorted(std::vector<ContainerVolume> volumes, VolumeSort sort, Instant now,
                                    const QLocale& locale);
// The ticked volumes of the scan that may be deleted, in the scan's order.
std::vector<ContainerVolume> chosen(const Volumes::Scan& scan, const std::set<std::string>& selected);
// The ids of every volume that may be deleted.
std::set<std::string> deletable(const Volumes::Scan& scan);
// The selection after a new scan: only the ids that may still be deleted.
std::set<std::string> trimmed(const std::set<std::string>& selected, const Volumes::Scan& scan);

QString confirmTitle(const std::vector<ContainerVolume>& volumes);
QString confirmMessage(const std::vector<ContainerVolume>& volumes);

// The row's texts.
QString subtitle(const ContainerVolume& volume);
QString lastUsed(const ContainerVolume& volume, Instant now);
QString date(const QDateTime& date, const QLocale& locale);
VolumeRowViewModel row(const ContainerVolume& volume, bool selected, bool usersKnown,
                       const VolumesViewModel::Inputs& in, Instant now);
std::vector<VolumeTileViewModel> tiles(const std::vector<ContainerVolume>& volumes);

} // namespace VolumesPage

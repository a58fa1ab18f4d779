#pragma once
// One file of the Files screen as a tile or a row: its texts, the round mark that says whether
// it is selected, can be selected or is never removed, its outline (selection outranks focus),
// its badges, and the symbol it shows while no thumbnail is there.

#include "ZovazozErar/ScanModel.h"

#include "Support/Instant.h"

#include <QMetaType>
#include <QString>

#include <string>

struct FileCellViewModel {
    // The select mark: a check on an accent disc, an empty ring, or a lock.
    enum class Mark { selected, open, locked };
    // The tile's border and the row's background.
    enum class Outline { none, focus, selection };

    std::string path; // bytes: a name that is not UTF-8 keeps them
    QString name;
    QString caption; // the tile's "size · age"
    QString kind;    // "Image", "Video", "Document", "PDF", "File"
    QString project; // the project, or "—"
    QString size;
    QString age;
    ZovazozErar::Level level = ZovazozErar::Level::safe;
    ZovazozErar::FileKind fileKind = ZovazozErar::FileKind::other;
    Mark mark = Mark::open;
    QString markHelp; // "Never removed" on the lock
    Outline outline = Outline::none;
    bool thumbnail = false;        // a picture: a thumbnail, else the system's icon for the path
    QString fileType;              // not a picture: the system's type of the path (a MIME name), for its icon
    QString placeholderSymbol;     // the kind symbol shown while no thumbnail is there
    bool playBadge = false;        // a video: the play symbol over the tile
    bool openSessionBadge = false; // in use: "Open session" on the tile
    QString accessibleText;        // the tile's texts as one

    static FileCellViewModel build(const ZovazozErar::FileEntry& file, bool selected, bool focused, Instant now,
                                   const std::string& locale = {});

    bool operator==(const FileCellViewModel&) const = default;
};

// The symbol a thumbnail box shows for a kind while it has no picture: "play-rectangle" for a
// video, "photo" for an image, "doc-text" for everything else.
QString thumbnailSymbol(ZovazozErar::FileKind kind);

Q_DECLARE_METATYPE(FileCellViewModel)

/*
 * Lays out the Storage form once and then only feeds it new values. The constructor makes the
 * sections, pickers and the container for the folder rows, and ends by calling apply, which is
 * also the way in for later view models. Pickers and buttons report through actions_ and leave the
 * stored values to the caller. The folder rows are the one part made anew, and only when the list
 * differs from shownFolders_.
 */
#include "Screens/Settings/SettingsStorageView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QVBoxLayout>

namespace {

// Used both for drawing the symbol and as the button's icon size, so the icon is not scaled.
constexpr int removeSymbol = 16;

} // namespace

SettingsStorageView::SettingsStorageView(const SettingsStorageViewModel& vm, Actions a, QWidget* parent)
    : SettingsForm(parent), actions_(std::move(a)) {
    setObjectName(QStringLiteral("settingsStorage"));

    SettingsSection* removing = addSection(vm.removingHeader);
    action_ = new PickerBox<ZovazozErar::RemovalAction>(actions_.defaultAction, this);
    removing->addRow(vm.defaultAction.label, action_);
    auto* never = new SecondaryLabel(vm.neverTouched, Typography::body(), this);
    never->setWordWrap(true);
    never->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for two lines beside its label, not one word a line.
    never->setMinimumWidth(320);
    // The upper bound keeps the long text wrapping beside its label instead of stretching the row.
    never->setMaximumWidth(360);
    removing->addRow(vm.neverTouchedLabel, never);

    SettingsSection* scans = addSection();
    limit_ = new PickerBox<int64_t>(actions_.limitGB, this);
    scans->addRow(vm.limit.label, limit_);
    free_ = new PickerBox<int64_t>(actions_.freeGB, this);
    scans->addRow(vm.freeSpace.label, free_);
    scan_ = new PickerBox<int64_t>(actions_.scanHours, this);
    scans->addRow(vm.scan.label, scan_);
    history_ = new PickerBox<int64_t>(actions_.historyDays, this);
    scans->addRow(vm.history.label, history_);
    scans->setFooter(vm.scansFooter);

    SettingsSection* extra = addSection(vm.foldersHeader);
    folders_ = new QWidget(this);
    // showFolders casts this layout back to QVBoxLayout without a check, so the container must
    // keep this type.
    auto* list = new QVBoxLayout(folders_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    foldersRow_ = extra->addWide(folders_);
    auto* add = new QPushButton(vm.addFolder, this);
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        // A cancelled chooser gives none and nothing is reported. The new folder is not put in the
        // list here; it appears once apply brings a list that holds it.
        if (auto folder = actions_.chooseFolder(this)) actions_.addFolder(folder->toStdString());
    });
    extra->addRow(QString(), add);
    finish();
    apply(vm);
}

// shownFolders_ starts empty, so a first view model without folders skips showFolders and merely
// hides the row.
void SettingsStorageView::apply(const SettingsStorageViewModel& vm) {
    action_->apply(vm.defaultAction);
    limit_->apply(vm.limit);
    free_->apply(vm.freeSpace);
    scan_->apply(vm.scan);
    history_->apply(vm.history);
    // No folder added: no row for them, only the button that adds one. The row shows once it
    // holds its folders, so that it is laid out for them.
    if (vm.folders != shownFolders_) showFolders(vm);
    foldersRow_->setVisible(!vm.folders.empty());
}

void SettingsStorageView::showFolders(const SettingsStorageViewModel& vm) {
    // Remembered so that apply can skip the rebuild while the list is unchanged, for instance when
    // only a picker's value moved.
    shownFolders_ = vm.folders;
    auto* list = static_cast<QVBoxLayout*>(folders_->layout());
    while (QLayoutItem* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& folder : vm.folders) {
        auto* row = new QWidget(folders_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* path = new MiddleElidedLabel(Typography::body(), row);
        path->setFullText(folder);
        // The stretch gives the path all spare width, which keeps the remove button at the row's
        // end.
        line->addWidget(path, 1);
        auto* remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("removeFolder"));
        remove->setFlat(true);
        remove->setAutoDefault(false);
        // The button has an icon and no text, so its name reaches the user through the accessible
        // name and the tooltip.
        remove->setAccessibleName(vm.removeFolder);
        remove->setToolTip(vm.removeFolder);
        remove->setIcon(Painting::symbol(QStringLiteral("minus-circle"),
                                         Painting::resolve(Theme::Token::secondary, this), removeSymbol, this));
        remove->setIconSize(QSize(removeSymbol, removeSymbol));
        // The path is copied into the handler because `vm` belongs to the caller. It names the
        // folder by value and not by position.
        connect(remove, &QPushButton::clicked, this,
                [this, folder = folder.toStdString()] { actions_.removeFolder(folder); });
        line->addWidget(remove);
        list->addWidget(row);
    }
}

QList<QPushButton*> SettingsStorageView::removeButtons() const {
    // The buttons sit inside the row widgets, so this relies on findChildren searching all levels
    // below the container, and on the object name set in showFolders.
    return folders_->findChildren<QPushButton*>(QStringLiteral("removeFolder"));
}

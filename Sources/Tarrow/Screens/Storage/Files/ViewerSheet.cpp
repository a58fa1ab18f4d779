/*
 * A dialog that pages through the files of item_, with a header above a picture stage. Paging goes
 * through step, which moves item_.index and calls showFile to renew both header and stage. The
 * selection makes a round trip: a click calls the toggle action, and the button changes once
 * setSelection brings the new set in. That path renews the header alone, so a picture is not
 * loaded again and a playing video runs on.
 */
#include "Screens/Storage/Files/ViewerSheet.h"

#include "Screens/Storage/Files/FilesViewModel.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include "ZovazozErar/Format.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

using ZovazozErar::FileEntry;

ViewerSheet::ViewerSheet(FilePreviews& previews, ViewerItem item, Actions actions, QWidget* parent)
    : QDialog(parent), item_(std::move(item)), actions_(std::move(actions)) {
    setWindowTitle(QStringLiteral("Viewer"));
    setMinimumSize(900, 620);
    resize(1100, 760);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    name_ = new QLabel(this);
    name_->setFont(Typography::headline());
    caption_ = new SecondaryLabel(QString(), Typography::caption(), this);
    titles->addWidget(name_);
    titles->addWidget(caption_);
    header->addLayout(titles, 1);
    pill_ = new LevelPill(shown().level, this);
    header->addWidget(pill_);

    // The buttons show just an icon, so the name is given both to assistive tools and as the
    // tooltip.
    const auto chevron = [this](const QString& name, const QString& symbol) {
        auto* button = new QToolButton(this);
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->setIcon(Painting::symbol(symbol, palette().color(QPalette::ButtonText), 16, this));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    previous_ = chevron(QStringLiteral("Previous"), QStringLiteral("chevron-left"));
    next_ = chevron(QStringLiteral("Next"), QStringLiteral("chevron-right"));
    connect(previous_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { step(+1); });
    header->addWidget(previous_);
    header->addWidget(next_);
    // The arrow keys page whatever has the focus inside the sheet.
    connect(new QShortcut(QKeySequence(Qt::Key_Left), this), &QShortcut::activated, this, [this] { step(-1); });
    connect(new QShortcut(QKeySequence(Qt::Key_Right), this), &QShortcut::activated, this, [this] { step(+1); });

    auto* show = new QPushButton(QStringLiteral("Show in File Manager"), this);
    show->setFocusPolicy(Qt::NoFocus);
    connect(show, &QPushButton::clicked, this, [this] {
        // Actions may be left unset; calling an empty std::function would throw.
        if (actions_.reveal) actions_.reveal(shown().path);
    });
    header->addWidget(show);
    // The button starts without a title. showHeader gives it one and decides whether it is
    // visible.
    select_ = new QPushButton(this);
    select_->setFocusPolicy(Qt::NoFocus);
    connect(select_, &QPushButton::clicked, this, &ViewerSheet::toggleSelection);
    header->addWidget(select_);
    auto* done = new ProminentButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept); // Escape closes the dialog too
    header->addWidget(done);
    column->addLayout(header);

    column->addWidget(divider(this));
    stage_ = new PictureStage(previews, this);
    column->addWidget(stage_, 1);

    // Comes last because it writes to the labels, the pill, the buttons and the stage, all of
    // which must exist by now.
    showFile();
}

// The size and the group key go in through one arg call, which replaces both places in a single
// pass. A percent sign and digit inside the first text is therefore not taken for a place to fill.
// Index 2 of seven files starts with "3 of 7".
QString ViewerSheet::caption() const {
    const FileEntry& file = shown();
    return QStringLiteral("%1 of %2 \u00b7 %3 \u00b7 %4")
        .arg(item_.index + 1)
        .arg(item_.files.size())
        .arg(QString::fromStdString(ZovazozErar::Format::bytes(file.bytes)), QString::fromStdString(file.groupKey()));
}

QAbstractButton* ViewerSheet::previousButton() const { return previous_; }
QAbstractButton* ViewerSheet::nextButton() const { return next_; }

void ViewerSheet::step(int amount) {
    stage_->pause();
    const int last = static_cast<int>(item_.files.size()) - 1;
    const int to = std::clamp(item_.index + amount, 0, last);
    // At the first or last file the clamp gives back the same index: with three files, +1 from
    // index 2 stays at 2. The arrow keys can still get here when the matching button is disabled,
    // and the stage is then not asked to load the same file again.
    if (to == item_.index) return;
    item_.index = to;
    showFile();
}

// QDialog's accept and reject both end here, so one pause covers the Done button and Escape.
// Without it a video could go on playing in a dialog that is hidden but not yet deleted.
void ViewerSheet::done(int result) {
    stage_->pause();
    QDialog::done(result);
}

void ViewerSheet::showFile() {
    showHeader();
    stage_->showFile(shown().path, shown().kind == ZovazozErar::FileKind::video);
}

void ViewerSheet::showHeader() {
    const FileEntry& file = shown();
    const QString name = QString::fromStdString(file.name);
    // Cutting the middle keeps the start of a long name and its extension readable within 520
    // pixels; the tooltip has the whole name.
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideMiddle, 520));
    name_->setToolTip(name);
    caption_->setText(caption());
    pill_->setLevel(file.level);
    previous_->setEnabled(item_.index > 0);
    // A single file disables both buttons, as its index 0 is the first and the last at once.
    next_->setEnabled(item_.index < static_cast<int>(item_.files.size()) - 1);
    // Depends on the file, so it is worked out again at each step: a file that cannot be selected
    // hides the button, and the next one may bring it back.
    select_->setVisible(FilesPage::isSelectable(file));
    select_->setText(selected_.contains(file.path) ? QStringLiteral("\u2713 Selected") : QStringLiteral("Select"));
}

void ViewerSheet::setSelection(std::set<std::string> selected) {
    // An unchanged set returns early, so a holder can pass its selection on as often as it likes
    // without the header being laid out again.
    if (selected == selected_) return;
    selected_ = std::move(selected);
    showHeader();
}

// selected_ is left alone here. The receiver of the action has to answer through setSelection, or
// the button keeps its old title.
void ViewerSheet::toggleSelection() {
    if (actions_.toggle) actions_.toggle(shown().path); // the new selection retitles the button
}

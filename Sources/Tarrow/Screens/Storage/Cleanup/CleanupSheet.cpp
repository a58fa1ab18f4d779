/*
 * Shows what a clean-up would remove and asks for confirmation. The widgets are made once by make;
 * after that apply takes a CleanupSheetViewModel, fills in the texts and shows or hides whole
 * blocks. The user's choices are held in choices_: a tick or radio button changes a copy, and
 * setChoices stores it and calls onStateChanged. In the other direction, apply sets the controls
 * from choices_ with their signals blocked, so the two paths do not feed each other. The confirm
 * buttons pass their action on together with the fingerprint of the view model last applied.
 */
#include "Screens/Storage/Cleanup/CleanupSheet.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Divider.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/ScrollingPage.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>

using namespace ZovazozErar;

namespace {

constexpr int listHeight = 220;

// A box on a tint of a colour with rounded corners: the list of what goes and the warnings.
class Tinted : public QWidget {
public:
    // With a tint the box is filled with that colour at 12 percent; without one it gets the
    // neutral secondary fill.
    Tinted(std::optional<Theme::Paint> tint, double radius, QWidget* parent)
        : QWidget(parent), tint_(tint), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::rounded(rect(), radius_),
                         tint_ ? Painting::resolve(tint_->withOpacity(0.12), this) : Painting::secondaryFill(this));
    }

private:
    std::optional<Theme::Paint> tint_;
    double radius_;
};

// A tinted warning block in `into`; its column takes the block's lines.
std::pair<QWidget*, QVBoxLayout*> tintedBlock(QVBoxLayout* into, Theme::Paint tint, QWidget* parent) {
    // The block is returned along with its column so that a warning that does not apply can be
    // hidden with a single call.
    auto* block = new Tinted(tint, 10, parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    into->addWidget(block);
    return {block, column};
}

// Starts empty, as applyPage supplies the text; wrapping lets the label grow in height within the
// sheet's fixed width.
QLabel* wrapped(QWidget* parent) {
    auto* out = new SecondaryLabel(QString(), Typography::callout(), parent);
    out->setWordWrap(true);
    return out;
}

// Shows `on` without telling the sheet: the choice it stands for is already the sheet's.
void setTicked(QAbstractButton* button, bool on) {
    // Otherwise setChecked would emit toggled, and its handler would go through setChoices to
    // onStateChanged while apply is still at work. The blocker ends with this function, so the
    // user's own clicks are reported again.
    const QSignalBlocker quiet(button);
    button->setChecked(on);
}

} // namespace

// One thing that goes: its title and where it is, its size and its level.
class CleanupRowView : public QWidget {
public:
    explicit CleanupRowView(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 7, 12, 7);
        row->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        title_ = new FittedText(QString(), Typography::system(13, QFont::DemiBold), std::nullopt, 1.0, this);
        // Ignored keeps a long title from widening the row, so the size and the level pill keep
        // their room.
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(title_);
        subtitle_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1.0, this);
        subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        size_ = new SecondaryLabel(QString(), Typography::body(), this);
        row->addWidget(size_);
        // The level is only a starting value; apply sets the row's own.
        level_ = new LevelPill(Level::safe, this);
        row->addWidget(level_);
        column->addLayout(row);
        // Added to the outer column, not the padded row, so the line runs the full width of the
        // list.
        column->addWidget(divider(this));
    }

    void apply(const CleanupSheetViewModel::Row& vm) {
        title_->setText(vm.title);
        subtitle_->setText(vm.subtitle);
        size_->setText(vm.size);
        level_->setLevel(vm.level);
    }

private:
    FittedText* title_;
    FittedText* subtitle_;
    QLabel* size_;
    LevelPill* level_;
};

CleanupSheet::CleanupSheet(RemovalAction defaultAction, Actions actions, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setWindowTitle(QStringLiteral("Clean up"));
    setFixedWidth(560);
    // Goes straight into choices_ without calling onStateChanged. The radio buttons show it once a
    // view model that is not empty has been applied.
    choices_.choose(defaultAction);
    make();
}

// Makes the lasting widgets, leaving empty the texts that come from the view model. nothing_ and
// page_ are alternatives in the same outer layout; apply shows one and hides the other.
void CleanupSheet::make() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The layout now dictates the window's size, so the sheet grows and shrinks with its visible
    // blocks and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    nothing_ = plainLabel(QString(), Typography::body(), this);
    // Since the window follows its layout's size hint, each of the two alternatives has to hold
    // the width of 560 itself.
    nothing_->setFixedWidth(560);
    nothing_->setContentsMargins(22, 22, 22, 22);
    outer->addWidget(nothing_);

    page_ = new QWidget(this);
    page_->setFixedWidth(560);
    outer->addWidget(page_);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading_ = plainLabel(QString(), Typography::system(17, QFont::Bold), page_);
    heading->addWidget(heading_);
    subheading_ = new SecondaryLabel(QString(), Typography::body(), page_);
    heading->addWidget(subheading_);
    column->addLayout(heading);

    // What goes: at most 220 points, scrolling beyond.
    listBox_ = new Tinted(std::nullopt, 12, page_);
    auto* listColumn = new QVBoxLayout(listBox_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(listBox_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scrollsByKeyboard(scroll_);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    rows_ = new QWidget(scroll_);
    rows_->setAutoFillBackground(false);
    auto* rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    rowsColumn->addStretch();
    rowViews_ = std::make_unique<KeyedRows<CleanupRowView>>(rowsColumn, 0);
    scroll_->setWidget(rows_);
    listColumn->addWidget(scroll_);
    column->addWidget(listBox_);

    QVBoxLayout* memories = nullptr;
    // Only the block is needed after make, to show or hide it, so it goes into a member while its
    // column stays local.
    std::tie(memoriesBlock_, memories) = tintedBlock(column, Theme::Token::amber, page_);
    memoriesHeading_ = plainLabel(QString(), Typography::system(13, QFont::DemiBold), page_);
    memories->addWidget(memoriesHeading_);
    QFont mono = Typography::caption();
    mono.setFamily(QStringLiteral("monospace"));
    // Where no font family goes by the name above, the hint makes Qt look for another fixed-pitch
    // one.
    mono.setStyleHint(QFont::Monospace);
    memoriesLines_ = new SecondaryLabel(QString(), mono, page_);
    memoriesLines_->setWordWrap(true);
    memories->addWidget(memoriesLines_);
    memoriesNote_ = wrapped(page_);
    memories->addWidget(memoriesNote_);
    memoriesTick_ = choiceTick(QStringLiteral("Remove these memories"), &CleanupChoices::memoriesUnderstood);
    memories->addWidget(memoriesTick_);

    QVBoxLayout* open = nullptr;
    std::tie(openBlock_, open) = tintedBlock(column, Theme::Token::leftover, page_);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new LevelPill(Level::inUse, page_));
    openHeading_ = plainLabel(QString(), Typography::system(13, QFont::DemiBold), page_);
    openHeading_->setWordWrap(true);
    head->addWidget(openHeading_, 1);
    open->addLayout(head);
    openExplanation_ = wrapped(page_);
    open->addWidget(openExplanation_);
    auto* openRow = new QHBoxLayout;
    openTick_ = choiceTick(QString(), &CleanupChoices::openUnderstood);
    openRow->addWidget(openTick_);
    openRow->addStretch();
    leaveOut_ = new QPushButton(page_);
    leaveOut_->setFont(Typography::caption());
    leaveOut_->setAutoDefault(false);
    // Only passes the wish on. The sheet removes no row itself; the list changes when a new view
    // model is applied.
    connect(leaveOut_, &QPushButton::clicked, this, [this] {
        if (actions_.leaveOut) actions_.leaveOut();
    });
    openRow->addWidget(leaveOut_);
    open->addLayout(openRow);

    // A widget rather than a bare layout, because a layout cannot be hidden; this way the pill and
    // its text come and go together.
    skippedRow_ = new QWidget(page_);
    auto* skipped = new QHBoxLayout(skippedRow_);
    skipped->setContentsMargins(0, 0, 0, 0);
    skipped->setSpacing(6);
    skipped->addWidget(new LevelPill(Level::inUse, skippedRow_));
    skipped_ = new SecondaryLabel(QString(), Typography::callout(), skippedRow_);
    skipped->addWidget(skipped_, 1);
    column->addWidget(skippedRow_);

    // How to remove.
    auto* choice = new QVBoxLayout;
    choice->setSpacing(6);
    choice->addWidget(plainLabel(QStringLiteral("How to remove them"), Typography::body(), page_));
    auto* group = new QButtonGroup(page_);
    const auto option = [&](RemovalAction action, const QString& title, const QString& line) {
        auto* radio = new QRadioButton(title, page_);
        radio->setFont(Typography::system(13, QFont::DemiBold));
        group->addButton(radio);
        connect(radio, &QRadioButton::toggled, this, [this, action](bool on) {
            // One click toggles two buttons. Going from Trash to permanent, the Trash button
            // reports off and is ignored here, and the other reports on and makes the choice. The
            // second test leaves out a choice that is already in force, so the listener hears of
            // real changes only.
            if (!on || choices_.action == action) return;
            CleanupChoices next = choices_;
            next.choose(action);
            setChoices(next);
        });
        choice->addWidget(radio);
        auto* caption = new SecondaryLabel(line, Typography::caption(), page_);
        caption->setContentsMargins(24, 0, 0, 2);
        choice->addWidget(caption);
        return radio;
    };
    trashChoice_ = option(RemovalAction::trash, QStringLiteral("Move to Trash"),
                          QStringLiteral("Recommended. Undo from History, or put them back from the Trash."));
    permanentChoice_ = option(RemovalAction::permanent, QStringLiteral("Permanently delete"),
                              QStringLiteral("Removed straight away. Can’t be undone."));
    column->addLayout(choice);

    understoodTick_ = choiceTick(QString(), &CleanupChoices::understood);
    column->addWidget(understoodTick_);

    auto* buttons = new QHBoxLayout;
    footnote_ = new SecondaryLabel(QString(), Typography::caption(), page_);
    buttons->addWidget(footnote_);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), page_);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    // Stands where the confirm buttons do: applyConfirm shows the spinner or one of the two
    // buttons, never several at once.
    busy_ = new Spinner(16, page_);
    buttons->addWidget(busy_);
    // Each confirm button removes its own way, so a click always does what its title says.
    trashConfirm_ = new ProminentButton(QString(), page_);
    trashConfirm_->setAutoDefault(false);
    trashConfirm_->setDefault(true); // Return confirms only the move to the Trash
    permanentConfirm_ = new QPushButton(page_);
    permanentConfirm_->setAutoDefault(false);
    for (auto [button, action] :
         {std::pair{trashConfirm_, RemovalAction::trash}, std::pair{permanentConfirm_, RemovalAction::permanent}}) {
        // vm_ is read at the time of the click, so the fingerprint belongs to the list the user
        // has in view then, not to the one present when the button was made. The action is fixed
        // for each button and does not depend on choices_.
        connect(button, &QPushButton::clicked, this, [this, action = action] {
            if (actions_.perform) actions_.perform(action, vm_.fingerprint);
        });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
}

// The pointer to member says which bool of CleanupChoices the box stands for, so one handler
// serves all the ticks. It changes that field in a copy and leaves the other choices as they are.
QCheckBox* CleanupSheet::choiceTick(const QString& title, bool CleanupChoices::*choice) {
    auto* out = new QCheckBox(title, page_);
    connect(out, &QCheckBox::toggled, this, [this, choice](bool on) {
        CleanupChoices next = choices_;
        next.*choice = on;
        setChoices(next);
    });
    return out;
}

// Stores before it notifies, so a listener finds the new choices in place. No widget is updated
// here: what depends on the choices, such as whether the confirm button is enabled, comes with the
// next view model.
void CleanupSheet::setChoices(const CleanupChoices& choices) {
    choices_ = choices;
    if (onStateChanged) onStateChanged();
}

// Goes by the view model and not by the widgets' visibility, since a child of a dialog not yet
// shown does not count as visible. The result is null when there is nothing to clean up or the
// spinner is showing.
QPushButton* CleanupSheet::confirmButton() const {
    if (vm_.empty) return nullptr;
    switch (vm_.confirm) {
    case CleanupSheetViewModel::Confirm::spinner: return nullptr;
    case CleanupSheetViewModel::Confirm::trash: return trashConfirm_;
    case CleanupSheetViewModel::Confirm::permanent: return permanentConfirm_;
    }
    return nullptr;
}

// Relies on applyPage using the title as the rows' key; another key there would change what has to
// be passed here.
QWidget* CleanupSheet::row(const QString& title) const { return rowViews_->find(title); }

// The view model is stored first, as applyPage, confirmButton and the click handlers all read vm_.
// When it is empty its heading becomes the message, and the hidden page keeps its earlier texts.
void CleanupSheet::apply(const CleanupSheetViewModel& vm) {
    vm_ = vm;
    nothing_->setVisible(vm_.empty);
    page_->setVisible(!vm_.empty);
    if (vm_.empty) nothing_->setText(vm_.heading);
    else applyPage();
    // Blocks came and went: the sheet takes the height of what it shows now, not at the next
    // turn of the event loop, so the window is not shown at a stale height first.
    page_->layout()->activate();
    // The page comes before the sheet because the outer layout takes its height from the page's.
    // With the fixed size constraint this second call is the one that resizes the window.
    layout()->activate();
}

void CleanupSheet::applyPage() {
    heading_->setText(vm_.heading);
    subheading_->setText(vm_.subheading);

    rowViews_->show(
        vm_.rows, [](const CleanupSheetViewModel::Row& row) { return row.title; },
        [this] { return new CleanupRowView(rows_); },
        [](CleanupRowView& view, const CleanupSheetViewModel::Row& row) { view.apply(row); });
    // Has to follow the update of the rows, whose size hint it reads. Rows needing 90 give a box
    // of 92, while rows needing 400 are held to 220 and scroll.
    listBox_->setFixedHeight(std::min(listHeight, rows_->sizeHint().height() + 2));

    // A block without content is hidden with its old texts left in place; they are replaced before
    // it is shown again.
    memoriesBlock_->setVisible(vm_.memories.has_value());
    if (vm_.memories) {
        memoriesHeading_->setText(vm_.memories->heading);
        memoriesLines_->setText(vm_.memories->lines);
        memoriesNote_->setText(vm_.memories->note);
    }
    openBlock_->setVisible(vm_.open.has_value());
    if (vm_.open) {
        openHeading_->setText(vm_.open->heading);
        openExplanation_->setText(vm_.open->explanation);
        openTick_->setText(vm_.open->checkbox);
        leaveOut_->setText(vm_.open->leaveOut);
    }
    skippedRow_->setVisible(vm_.skipped.has_value());
    skipped_->setText(vm_.skipped.value_or(QString()));
    understoodTick_->setVisible(vm_.permanentAcknowledgement.has_value());
    understoodTick_->setText(vm_.permanentAcknowledgement.value_or(QString()));
    // Starting from the tick's own palette changes the colour of its text and leaves the other
    // roles alone.
    QPalette colors = understoodTick_->palette();
    colors.setColor(QPalette::WindowText, Painting::resolve(Theme::Token::inUse, this));
    understoodTick_->setPalette(colors);
    footnote_->setText(vm_.footnote);
    applyChoices();
    applyConfirm();
}

// Needed on each apply because choices_ can differ from what the controls show, as it does after
// construction, when the default action is set but no radio button is checked.
void CleanupSheet::applyChoices() {
    setTicked(memoriesTick_, choices_.memoriesUnderstood);
    setTicked(openTick_, choices_.openUnderstood);
    setTicked(understoodTick_, choices_.understood);
    // The group unticks the other choice, which tells nobody either.
    const QSignalBlocker quietTrash(trashChoice_);
    // Both buttons need blocking, as checking one makes the other emit toggled too. The wanted
    // button is checked rather than the other unchecked, because an exclusive group does not let
    // its checked button be unchecked.
    const QSignalBlocker quietPermanent(permanentChoice_);
    (choices_.action == RemovalAction::permanent ? permanentChoice_ : trashChoice_)->setChecked(true);
}

void CleanupSheet::applyConfirm() {
    using Confirm = CleanupSheetViewModel::Confirm;
    busy_->setVisible(vm_.confirm == Confirm::spinner);
    trashConfirm_->setVisible(vm_.confirm == Confirm::trash);
    permanentConfirm_->setVisible(vm_.confirm == Confirm::permanent);
    QPushButton* confirm = confirmButton();
    // With the spinner showing there is no button to fill in, and the hidden ones keep their
    // former title and state.
    if (!confirm) return;
    confirm->setText(vm_.confirmTitle);
    confirm->setEnabled(vm_.confirmEnabled);
    if (confirm == permanentConfirm_) {
        const QColor red = Painting::resolve(Theme::Token::red, this);
        QColor faded = red;
        faded.setAlphaF(0.35);
        // The disabled background needs the form with alpha: plain name() drops it, and the faded
        // red would come out as strong as the enabled one. The style is set again on each apply,
        // so it follows the red as resolved at that moment.
        permanentConfirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: "
                                                        "5px; padding: 4px 12px; } QPushButton:disabled { background: "
                                                        "%2; color: rgba(255, 255, 255, 0.75); }")
                                             .arg(red.name(), faded.name(QColor::HexArgb)));
    }
}

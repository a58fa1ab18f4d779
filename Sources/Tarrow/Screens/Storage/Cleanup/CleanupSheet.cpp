#include "Screens/Storage/Cleanup/CleanupSheet.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

using namespace ZovazozErar;

namespace {

constexpr int listHeight = 220;

// A box on a tint of a colour with rounded corners: the list of what goes and the warnings.
class Tinted : public QWidget {
public:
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

QVBoxLayout* tintedBlock(QVBoxLayout* into, Theme::Paint tint, QWidget* parent) {
    auto* block = new Tinted(tint, 10, parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    into->addWidget(block);
    return column;
}

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* out = new SecondaryLabel(text, Typography::callout(), parent);
    out->setWordWrap(true);
    return out;
}

} // namespace

CleanupSheet::CleanupSheet(RemovalAction defaultAction, Actions actions, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setWindowTitle(QStringLiteral("Clean up"));
    setFixedWidth(560);
    choices_.choose(defaultAction);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSizeConstraint(QLayout::SetFixedSize);
}

void CleanupSheet::setChoices(const CleanupChoices& choices) {
    choices_ = choices;
    if (onStateChanged) onStateChanged();
}

void CleanupSheet::apply(const CleanupSheetViewModel& vm) {
    vm_ = vm;
    if (page_) {
        // The page may hold the control being clicked: it goes once the click is over.
        page_->hide();
        page_->deleteLater();
    }
    confirm_ = nullptr;
    page_ = new QWidget(this);
    page_->setFixedWidth(560);
    column_->addWidget(page_);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    if (vm_.empty) {
        column->addWidget(plainLabel(vm_.heading, Typography::body(), page_));
        return;
    }

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(plainLabel(vm_.heading, Typography::system(17, QFont::Bold), page_));
    heading->addWidget(new SecondaryLabel(vm_.subheading, Typography::body(), page_));
    column->addLayout(heading);

    // What goes: at most 220 points, scrolling beyond.
    auto* list = new Tinted(std::nullopt, 12, page_);
    auto* listBox = new QVBoxLayout(list);
    listBox->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget(scroll);
    rows->setAutoFillBackground(false);
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (const CleanupSheetViewModel::Row& each : vm_.rows) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 7, 12, 7);
        row->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new FittedText(each.title, Typography::system(13, QFont::DemiBold), std::nullopt, 1.0, rows);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(title);
        auto* subtitle = new FittedText(each.subtitle, Typography::caption(), Theme::Token::secondary, 1.0, rows);
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        row->addWidget(new SecondaryLabel(each.size, Typography::body(), rows));
        row->addWidget(new LevelPill(each.level, rows));
        rowsColumn->addLayout(row);
        rowsColumn->addWidget(divider(rows));
    }
    scroll->setWidget(rows);
    listBox->addWidget(scroll);
    list->setFixedHeight(std::min(listHeight, rows->sizeHint().height() + 2));
    column->addWidget(list);

    if (vm_.memories) {
        QVBoxLayout* block = tintedBlock(column, Theme::Token::amber, page_);
        block->addWidget(plainLabel(vm_.memories->heading, Typography::system(13, QFont::DemiBold), page_));
        QFont mono = Typography::caption();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        auto* lines = new SecondaryLabel(vm_.memories->lines, mono, page_);
        lines->setWordWrap(true);
        block->addWidget(lines);
        block->addWidget(wrapped(vm_.memories->note, page_));
        auto* tick = new QCheckBox(QStringLiteral("Remove these memories"), page_);
        tick->setChecked(choices_.memoriesUnderstood);
        connect(tick, &QCheckBox::toggled, this, [this](bool on) {
            CleanupChoices next = choices_;
            next.memoriesUnderstood = on;
            setChoices(next);
        });
        block->addWidget(tick);
    }

    if (vm_.open) {
        QVBoxLayout* block = tintedBlock(column, Theme::Token::leftover, page_);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        head->addWidget(new LevelPill(Level::inUse, page_));
        auto* headText = plainLabel(vm_.open->heading, Typography::system(13, QFont::DemiBold), page_);
        headText->setWordWrap(true);
        head->addWidget(headText, 1);
        block->addLayout(head);
        block->addWidget(wrapped(vm_.open->explanation, page_));
        auto* row = new QHBoxLayout;
        auto* tick = new QCheckBox(vm_.open->checkbox, page_);
        tick->setChecked(choices_.openUnderstood);
        connect(tick, &QCheckBox::toggled, this, [this](bool on) {
            CleanupChoices next = choices_;
            next.openUnderstood = on;
            setChoices(next);
        });
        row->addWidget(tick);
        row->addStretch();
        auto* leaveOut = new QPushButton(vm_.open->leaveOut, page_);
        leaveOut->setFont(Typography::caption());
        leaveOut->setAutoDefault(false);
        connect(leaveOut, &QPushButton::clicked, this, [this] {
            if (actions_.leaveOut) actions_.leaveOut();
        });
        row->addWidget(leaveOut);
        block->addLayout(row);
    }

    if (vm_.skipped) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new LevelPill(Level::inUse, page_));
        row->addWidget(new SecondaryLabel(*vm_.skipped, Typography::callout(), page_), 1);
        column->addLayout(row);
    }

    // How to remove.
    auto* choice = new QVBoxLayout;
    choice->setSpacing(6);
    choice->addWidget(plainLabel(QStringLiteral("How to remove them"), Typography::body(), page_));
    auto* group = new QButtonGroup(page_);
    const auto option = [&](RemovalAction action, const QString& title, const QString& line) {
        auto* radio = new QRadioButton(title, page_);
        radio->setFont(Typography::system(13, QFont::DemiBold));
        radio->setChecked(choices_.action == action);
        group->addButton(radio);
        connect(radio, &QRadioButton::toggled, this, [this, action](bool on) {
            if (!on || choices_.action == action) return;
            CleanupChoices next = choices_;
            next.choose(action);
            setChoices(next);
        });
        choice->addWidget(radio);
        auto* caption = new SecondaryLabel(line, Typography::caption(), page_);
        caption->setContentsMargins(24, 0, 0, 2);
        choice->addWidget(caption);
    };
    option(RemovalAction::trash, QStringLiteral("Move to Trash"),
           QStringLiteral("Recommended. Undo from History, or put them back from the Trash."));
    option(RemovalAction::permanent, QStringLiteral("Permanently delete"),
           QStringLiteral("Removed straight away. Can’t be undone."));
    column->addLayout(choice);

    if (vm_.permanentAcknowledgement) {
        auto* tick = new QCheckBox(*vm_.permanentAcknowledgement, page_);
        QPalette colors = tick->palette();
        colors.setColor(QPalette::WindowText, Painting::resolve(Theme::Token::inUse, this));
        tick->setPalette(colors);
        tick->setChecked(choices_.understood);
        connect(tick, &QCheckBox::toggled, this, [this](bool on) {
            CleanupChoices next = choices_;
            next.understood = on;
            setChoices(next);
        });
        column->addWidget(tick);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new SecondaryLabel(vm_.footnote, Typography::caption(), page_));
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), page_);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    if (vm_.confirm == CleanupSheetViewModel::Confirm::spinner) {
        buttons->addWidget(new Spinner(16, page_));
    } else {
        const bool permanent = vm_.confirm == CleanupSheetViewModel::Confirm::permanent;
        confirm_ = permanent ? new QPushButton(vm_.confirmTitle, page_) : new ProminentButton(vm_.confirmTitle, page_);
        if (permanent) {
            const QColor red = Painting::resolve(Theme::Token::red, this);
            QColor faded = red;
            faded.setAlphaF(0.35);
            confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; "
                                                   "padding: 4px 12px; } QPushButton:disabled { background: %2; "
                                                   "color: rgba(255, 255, 255, 0.75); }")
                                        .arg(red.name(), faded.name(QColor::HexArgb)));
        }
        confirm_->setAutoDefault(false);
        confirm_->setDefault(!permanent); // Return confirms only the move to the Trash
        confirm_->setEnabled(vm_.confirmEnabled);
        const std::string seen = vm_.fingerprint;
        const RemovalAction action = choices_.action;
        connect(confirm_, &QPushButton::clicked, this, [this, action, seen] {
            if (actions_.perform) actions_.perform(action, seen);
        });
        buttons->addWidget(confirm_);
    }
    column->addLayout(buttons);
}

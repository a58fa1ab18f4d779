/*
 * Shows a dialog that is rebuilt from state, not patched. The items, the walk, its answers and the
 * latest report go through CheckSheetViewModel::build, and render makes a new page widget from the
 * result. Moving the walk goes through startCheck, which drops the old report, asks for a new one
 * and renders; the check's callback stores its report and renders again. checking_ names the item
 * whose report is awaited, so a late one for another item is dropped. When no item is shown the
 * page is the summary, whose clean-up button leaves a delayed call with another owner and closes
 * the dialog.
 */
#include "Screens/Storage/Checks/CheckSheet.h"

#include "Screens/Storage/Checks/CheckViews.h"
#include "Screens/Storage/Checks/DelayedCall.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/SymbolView.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/ScrollingPage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace ZovazozErar;

namespace {

// The rows are laid out separately, so a fixed width is what lines their sizes up in one column.
constexpr int sizeColumn = 70;

QLabel* sizeLabel(const QString& text, QWidget* parent) {
    auto* out = new SecondaryLabel(text, Typography::callout(), parent);
    out->setFixedWidth(sizeColumn);
    out->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return out;
}

// A scroll view over a leading column, returned for filling.
QVBoxLayout* scrollingColumn(QVBoxLayout* into, int spacing, QWidget* parent) {
    // Stretch 1 below gives the scroll view the height that the rest of `into` leaves. Callers get
    // the widget to parent their labels to from the returned column's parentWidget().
    auto* scroll = new QScrollArea(parent);
    scrollsByKeyboard(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    into->addWidget(scroll, 1);
    return column;
}

} // namespace

CheckSheet::CheckSheet(Actions actions, QObject* handOffOwner, OneShotTimers timers, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)), handOffOwner_(handOffOwner), timers_(std::move(timers)) {
    setWindowTitle(QStringLiteral("Check"));
    setFixedSize(640, 560);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // There are no items yet, so this first page is the summary, saying that everything is kept,
    // until setItems is called.
    render();
}

// A check that is running or done survives a new scan as long as the same id stands at the walk's
// index; only the page is rebuilt. With A, B, C and index 1, a new list A, C shows C, so its check
// starts. On the summary both ids are empty and compare equal, which leads to a plain render.
void CheckSheet::setItems(std::vector<Item> items) {
    items_ = std::move(items);
    if (shownId() != checking_) startCheck();
    else render();
}

// No id means the summary. The index can also lie beyond the list, as setItems may shorten the
// list without moving the walk.
std::optional<std::string> CheckSheet::shownId() const {
    if (walk_.index < 0 || walk_.index >= static_cast<int>(items_.size())) return std::nullopt;
    return items_[static_cast<size_t>(walk_.index)].id;
}

// The old report goes first, or the new page would show the previous item's verdict. checking_ is
// set before the check is asked for, because the callback compares against it.
void CheckSheet::startCheck() {
    report_.reset();
    checking_ = shownId();
    if (checking_ && actions_.check) {
        // The callback needs its own copy: checking_ may name another item, or none, by the time
        // the report arrives.
        const std::string id = *checking_;
        actions_.check(this, items_[static_cast<size_t>(walk_.index)], [this, id](CheckReport report) {
            // A check that comes back after the page moved on belongs to no page shown.
            if (checking_ != id) return;
            report_ = std::move(report);
            render();
        });
    }
    render();
}

// The id is read before the walk moves, since shownId names the next item afterwards. On the
// summary there is no id and nothing happens.
void CheckSheet::decide(bool remove) {
    const std::optional<std::string> id = shownId();
    if (!id) return;
    walk_.decide(*id, remove, static_cast<int>(items_.size()));
    if (actions_.select) actions_.select(*id, remove);
    startCheck();
}

// From the summary this returns to the last item. Its answer is still in walk_.decided, but its
// report is gone, so the check runs again.
void CheckSheet::back() {
    walk_.back(static_cast<int>(items_.size()));
    startCheck();
}

// The delayed call holds copies of the ids and the callback and must not use `this`, as the sheet
// may be gone when it runs. Its owner is handOffOwner_, so closing the sheet does not take it
// down.
void CheckSheet::handOff() {
    const std::set<std::string> ids = vm_.summary.removal;
    auto cleanUp = actions_.cleanUp;
    callAfter(handOffOwner_, timers_(), handOffWait, [cleanUp, ids] {
        if (cleanUp) cleanUp(ids);
    });
    accept();
}

// Looks in the current page only: a replaced page waiting for deletion is still a child of the
// sheet and may hold a button with the same text. The pointer is good until the next render.
QPushButton* CheckSheet::button(const QString& text) const {
    if (!page_) return nullptr;
    for (QPushButton* each : page_->findChildren<QPushButton*>())
        if (each->text() == text) return each;
    return nullptr;
}

void CheckSheet::render() {
    vm_ = CheckSheetViewModel::build(items_, walk_, report_);
    if (page_) {
        // The page may hold the button being clicked: it goes once the click is over.
        page_->hide();
        // Until then the old page stays in the layout, where it takes no room because it is
        // hidden.
        page_->deleteLater();
    }
    page_ = new QWidget(this);
    column_->addWidget(page_);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    auto* footer = new QHBoxLayout;
    const auto addButton = [this, footer](const QString& text, bool prominent, auto onClick) {
        QPushButton* button = prominent ? new ProminentButton(text, page_) : new QPushButton(text, page_);
        // Push buttons in a dialog are auto-default, so one that gets the focus would take Return
        // away from the prominent button.
        button->setAutoDefault(false);
        button->setDefault(prominent);
        connect(button, &QPushButton::clicked, this, onClick);
        footer->addWidget(button);
        return button;
    };

    if (vm_.page) {
        const CheckPageViewModel& page = *vm_.page;
        auto* header = new QHBoxLayout;
        auto* position = new SecondaryLabel(page.position, Typography::caption(QFont::DemiBold), page_);
        header->addWidget(position);
        header->addStretch();
        auto* close = new QPushButton(QStringLiteral("Close"), page_);
        close->setAutoDefault(false);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        header->addWidget(close);
        column->addLayout(header);

        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto* title = new FittedText(page.title, Typography::system(17, QFont::Bold), std::nullopt, 1.0, page_);
        title->setElideMode(Qt::ElideMiddle);
        title->setToolTip(page.title);
        titles->addWidget(title);
        titles->addWidget(new SecondaryLabel(page.subtitle, Typography::body(), page_));
        column->addLayout(titles);

        if (!page.report) {
            column->addWidget(checkingRow(page_));
            column->addStretch(1);
        } else {
            const CheckReportViewModel& report = *page.report;
            column->addWidget(new VerdictBanner(report.verdict, report.headline, page_));
            QVBoxLayout* details = scrollingColumn(column, 8, page_);
            QWidget* content = details->parentWidget();
            for (const QString& fact : report.facts) details->addWidget(factLine(fact, Typography::body(), content));
            if (!report.chats.empty()) {
                details->addSpacing(6);
                details->addWidget(plainLabel(QStringLiteral("Conversations"), Typography::headline(), content));
                for (const CheckReportViewModel::Chat& chat : report.chats) {
                    auto* row = new QHBoxLayout;
                    auto* name = new FittedText(chat.title, Typography::callout(), std::nullopt, 1.0, content);
                    // Ignored takes the title's own width out of the row's minimum, so a long
                    // title gives way to the date and size, which could not be scrolled to
                    // sideways.
                    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                    row->addWidget(name, 1);
                    row->addWidget(new SecondaryLabel(chat.date, Typography::callout(), content));
                    row->addWidget(sizeLabel(chat.size, content));
                    details->addLayout(row);
                }
                if (report.moreChats)
                    details->addWidget(new SecondaryLabel(*report.moreChats, Typography::caption(), content));
            }
            if (report.filesButton) {
                details->addSpacing(6);
                auto* files = new QPushButton(*report.filesButton, content);
                files->setAutoDefault(false);
                // `page` refers into vm_, which the next render replaces, so the click handler
                // carries its own copy.
                const std::vector<std::string> paths = page.paths;
                connect(files, &QPushButton::clicked, this, [this, paths] {
                    if (actions_.showFiles) actions_.showFiles(paths);
                    reject();
                });
                details->addWidget(files, 0, Qt::AlignLeft);
            }
            details->addStretch(1);
        }

        if (page.back) addButton(QStringLiteral("Back"), false, [this] { back(); });
        footer->addStretch();
        const auto keep = [this] { decide(false); };
        const auto remove = [this] { decide(true); };
        // The prominent answer is added last and so stands rightmost. While the check runs there
        // is no verdict: the second order applies with the removal button disabled, so Return
        // cannot remove anything yet.
        if (page.keepIsDefault) {
            addButton(QStringLiteral("Remove it"), false, remove)->setEnabled(page.removeEnabled);
            addButton(QStringLiteral("Keep it"), true, keep);
        } else {
            addButton(QStringLiteral("Keep it"), false, keep);
            addButton(QStringLiteral("Remove it"), true, remove)->setEnabled(page.removeEnabled);
        }
    } else {
        const CheckSummaryViewModel& summary = vm_.summary;
        column->addWidget(plainLabel(QStringLiteral("All checked"), Typography::system(17, QFont::Bold), page_));
        auto* sentence = new SecondaryLabel(summary.sentence, Typography::body(), page_);
        sentence->setWordWrap(true);
        column->addWidget(sentence);
        QVBoxLayout* rows = scrollingColumn(column, 6, page_);
        QWidget* content = rows->parentWidget();
        for (const CheckSummaryViewModel::Row& each : summary.rows) {
            auto* row = new QHBoxLayout;
            auto* symbol = new QWidget(content);
            // The same width for both symbols makes the titles start at one edge.
            symbol->setFixedWidth(18);
            auto* symbolBox = new QHBoxLayout(symbol);
            symbolBox->setContentsMargins(0, 0, 0, 0);
            symbolBox->addWidget(new SymbolView(each.remove ? QStringLiteral("trash") : QStringLiteral("hand-raised"),
                                                each.remove ? Theme::Token::inUse : Theme::Token::accent, 14, symbol),
                                 0, Qt::AlignCenter);
            row->addWidget(symbol);
            auto* name = new FittedText(each.title, Typography::body(), std::nullopt, 1.0, content);
            name->setElideMode(Qt::ElideMiddle);
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            row->addWidget(name, 1);
            row->addWidget(new SecondaryLabel(each.answer, Typography::body(), content));
            row->addWidget(sizeLabel(each.size, content));
            rows->addLayout(row);
        }
        rows->addStretch(1);
        if (!items_.empty()) addButton(QStringLiteral("Back"), false, [this] { back(); });
        footer->addStretch();
        addButton(QStringLiteral("Done"), false, [this] { accept(); });
        // The title is set only when at least one item was answered remove, so handOff has ids to
        // pass on. Done closes without a hand-off.
        if (summary.cleanUpTitle) addButton(*summary.cleanUpTitle, true, [this] { handOff(); });
    }
    // Until this line the footer layout has no owner, so no path through render may return
    // earlier.
    column->addLayout(footer);
}

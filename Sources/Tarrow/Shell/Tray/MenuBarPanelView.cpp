/*
 * Lays out the panel's column once, with empty lists, and fills it from a view model each time one
 * is applied. The lists match new data to existing row widgets by key, so what a key is made of
 * decides whether a row survives a redraw. Clicks end in one of two methods, which call the host's
 * actions or emit signals for what needs the shell, and then report that something was done. The
 * applied view model is kept, because the stop command sends the ids that were on show, not newer
 * ones.
 */
#include "Shell/Tray/MenuBarPanelView.h"

#include "Kit/SessionStyles.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/AppLogo.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/MenuFigures.h"
#include "Kit/Widgets/MenuRow.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>

namespace {

// A column with no margins, `spacing` apart.
QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// A session at work or waiting: its dot, title (with the assistant's badge while Codex is
// on) and what it is doing; the whole row takes the click.
class MenuBarPanelView::SessionRow : public PressableRow {
public:
    // Starts blank; the assistant style given to the badge is only a placeholder until a session
    // is shown.
    explicit SessionRow(QWidget* parent) : PressableRow(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(9);
        dot_ = new Dot(Theme::Token::idle, 8, this);
        row->addWidget(dot_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        title_ = new FittedText(QString(), Typography::system(13, QFont::DemiBold), std::nullopt, 1, this);
        // The title takes the width left over, so the badge keeps its own size beside it.
        titleRow->addWidget(title_, 1);
        badge_ = new AssistantBadge(SessionStyles::assistant(Assistant::claude), this);
        titleRow->addWidget(badge_);
        texts->addLayout(titleRow);
        status_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1, this);
        texts->addWidget(status_);
        row->addLayout(texts, 1);
    }

    // Called again whenever the row is reused, so each part is overwritten. The badge's style is
    // left alone when there is no badge, since it is hidden then.
    void show(const PanelSessionRow& session) {
        id_ = session.id;
        dot_->setColor(session.dot);
        title_->setText(session.title);
        if (session.badge) badge_->setStyle(SessionStyles::assistant(*session.badge));
        badge_->setVisible(session.badge.has_value());
        status_->setText(session.status);
    }
    const std::string& id() const { return id_; }

private:
    // The session last shown; the click handler reads it at the time of the click.
    std::string id_;
    Dot* dot_;
    FittedText* title_;
    AssistantBadge* badge_;
    FittedText* status_;
};

// Something a session started: its name, a bar of its memory against the largest, the memory.
class MenuBarPanelView::ResourceRow : public QWidget {
public:
    explicit ResourceRow(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        name_ = new FittedText(QString(), Typography::caption(), std::nullopt, 1, this);
        // The fixed name and memory widths make the bars start and end at the same place in each
        // row, so their lengths can be compared. In the 340-wide popup the bar gets 340 - 28
        // (margins) - 110 - 56 - 16 (gaps) = 130.
        name_->setFixedWidth(110);
        row->addWidget(name_);
        bar_ = new SizeBar(0, Theme::Token::container, this);
        row->addWidget(bar_, 1, Qt::AlignVCenter);
        memory_ = new SecondaryLabel(QString(), Typography::caption(), this);
        memory_->setFixedWidth(56);
        memory_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(memory_);
    }

    void show(const PanelResourceRow& resource) {
        name_->setText(resource.name);
        bar_->setFraction(resource.fraction);
        bar_->setColor(resource.color);
        memory_->setText(resource.memory);
    }

private:
    FittedText* name_;
    SizeBar* bar_;
    SecondaryLabel* memory_;
};

// Widgets are added in the order they appear from top to bottom. The rows themselves come with the
// first apply; until then the lists hold only their headings.
MenuBarPanelView::MenuBarPanelView(Actions actions, bool inDock, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), inDock_(inDock) {
    auto* items = new QVBoxLayout(this);
    items->setContentsMargins(14, 14, 14, 14);
    items->setSpacing(12);
    // The popup has a width of its own; in the side panel the host decides it.
    if (!inDock_) setFixedWidth(panelWidth);
    items->addWidget(header());

    auto* figures = new QHBoxLayout;
    figures->setSpacing(6);
    items->addLayout(figures);
    figures_ = std::make_unique<KeyedRows<MenuStat>>(figures, 0);

    auto* budgets = new QVBoxLayout;
    budgets->setSpacing(12);
    items->addLayout(budgets);
    budgets_ = std::make_unique<KeyedRows<BudgetLine>>(budgets, 0);

    nowList_ = new QWidget(this);
    auto* now = column(nowList_, 6);
    now->addWidget(new SecondaryLabel(QStringLiteral("Now"), Typography::caption(QFont::DemiBold), nowList_));
    // The 1 accounts for the heading already in this layout; lists without a heading pass 0.
    now_ = std::make_unique<KeyedRows<SessionRow>>(now, 1);
    items->addWidget(nowList_);

    // Kept as a member, unlike the divider above the commands, because it is hidden together with
    // the list below it.
    ownedDivider_ = divider(this);
    items->addWidget(ownedDivider_);
    ownedList_ = new QWidget(this);
    auto* owned = column(ownedList_, 6);
    ownedTitle_ = new SecondaryLabel(QString(), Typography::caption(QFont::DemiBold), ownedList_);
    owned->addWidget(ownedTitle_);
    owned_ = std::make_unique<KeyedRows<ResourceRow>>(owned, 1);
    items->addWidget(ownedList_);

    items->addWidget(divider(this));
    auto* commands = new QWidget(this);
    commands_ = std::make_unique<KeyedRows<MenuRow>>(column(commands, 2), 0);
    items->addWidget(commands);
    auto* maker = new SecondaryLabel(QStringLiteral("by Quenby Limited"), Typography::system(10), this);
    maker->setAlignment(Qt::AlignHCenter);
    items->addWidget(maker);
    // In the side panel the column is taller than its rows: the room left stays below them.
    if (inDock_) items->addStretch(1);
}

// Defined here, where the row classes are complete; the header only declares them, and the lists
// that hold them are destroyed here.
MenuBarPanelView::~MenuBarPanelView() = default;

void MenuBarPanelView::apply(const MenuBarPanelViewModel& vm) {
    // Stored before anything is drawn, so that a command run later works from the same values the
    // rows show.
    vm_ = vm;
    counts_->setText(vm_.counts);
    // Keyed by label, so turning Codex on, which renames the week figure, counts as a new figure,
    // not a change to the old one.
    figures_->show(
        vm_.figures, [](const MenuStatViewModel& stat) { return stat.label; },
        [this] { return new MenuStat(QString(), QString(), std::nullopt, this); },
        [](MenuStat& tile, const MenuStatViewModel& stat) { tile.set(stat.label, stat.value, stat.color); });
    budgets_->show(
        vm_.budgets, [](const BudgetLineViewModel& line) { return line.title; },
        [this] { return new BudgetLine(QString(), 0, Theme::Token::accent, QString(), this); },
        [](BudgetLine& bar, const BudgetLineViewModel& line) {
            bar.set(line.title, line.fraction, line.color, line.text);
        });

    // The click is connected once, when the row is made. It asks the row for its id at the click
    // and so needs no reconnecting when the row is updated.
    now_->show(
        vm_.now, [](const PanelSessionRow& session) { return QString::fromStdString(session.id); },
        [this] {
            auto* row = new SessionRow(nowList_);
            connect(row, &PressableRow::clicked, this, [this, row] { openSession(row->id()); });
            return row;
        },
        [](SessionRow& row, const PanelSessionRow& session) { row.show(session); });
    // Hides the heading along with the rows, so an empty list leaves no bare title.
    nowList_->setVisible(!vm_.now.empty());

    ownedTitle_->setText(vm_.ownedTitle);
    owned_->show(
        vm_.owned, [](const PanelResourceRow& resource) { return QString::fromStdString(resource.id); },
        [this] { return new ResourceRow(ownedList_); },
        [](ResourceRow& row, const PanelResourceRow& resource) { row.show(resource); });
    ownedDivider_->setVisible(!vm_.owned.empty());
    ownedList_->setVisible(!vm_.owned.empty());

    // Keyed by the command's id, not its title, because titles change with state: pausing turns
    // "Pause live updates" into "Resume live updates" on the same row.
    commands_->show(
        vm_.commands, [](const PanelCommand& command) { return QString::number(static_cast<int>(command.id)); },
        [this] { return new MenuRow(QString(), QString(), this); },
        [this](MenuRow& row, const PanelCommand& command) {
            row.set(command.title, command.hint);
            row.setEnabled(command.enabled);
            const PanelCommand::Id id = command.id;
            // This runs on every apply, so the earlier connection is dropped first. Otherwise
            // connections would pile up: after two applies one click would toggle the pause twice
            // and leave it as it was.
            row.disconnect(this);
            connect(&row, &PressableRow::clicked, this, [this, id] { run(id); });
        });
    // Rows may have come, gone or been hidden, so the layout is brought up to date before the
    // popup is fitted to it. In the side panel the size belongs to the host.
    if (!inDock_) {
        layout()->activate();
        adjustSize();
    }
}

// Also creates the counts label that apply writes to, so the constructor has to call it before any
// view model arrives.
QWidget* MenuBarPanelView::header() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->addWidget(new AppLogo(26, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plainLabel(QStringLiteral("Tarrow?"), Typography::headline(), box));
    counts_ = new SecondaryLabel(QString(), Typography::caption(), box);
    texts->addWidget(counts_);
    row->addLayout(texts, 1);
    return box;
}

QWidget* MenuBarPanelView::sessionRow(const std::string& id) const { return now_->find(QString::fromStdString(id)); }

QWidget* MenuBarPanelView::resourceRow(const std::string& id) const { return owned_->find(QString::fromStdString(id)); }

// The key has to be formed exactly as in apply, or the row is not found.
MenuRow* MenuBarPanelView::commandRow(PanelCommand::Id id) const {
    return commands_->find(QString::number(static_cast<int>(id)));
}

// Asks for the main window first, then selects the session in it, and reports last so that a popup
// closes once the work is handed over. An action left empty is skipped, since calling an empty
// std::function throws.
void MenuBarPanelView::openSession(const std::string& id) {
    emit openMainWindow();
    if (actions_.showSession) actions_.showSession(id);
    emit acted();
}

// Whichever command runs, the report at the end follows it, so a popup closes after a toggle as
// well as after opening a window.
void MenuBarPanelView::run(PanelCommand::Id id) {
    switch (id) {
    case PanelCommand::Id::open: emit openMainWindow(); break;
    case PanelCommand::Id::stopLeftovers:
        emit openMainWindow();
        if (actions_.showEnvironments) actions_.showEnvironments();
        // These are the ids from the last applied view model. Some may have ended since, which is
        // why the receiver compares them with a current reading.
        emit stopLeftovers(vm_.leftoverIds);
        break;
    case PanelCommand::Id::pause:
        if (actions_.togglePause) actions_.togglePause();
        break;
    case PanelCommand::Id::sidePanel:
        if (actions_.toggleSidePanel) actions_.toggleSidePanel();
        break;
    case PanelCommand::Id::settings: emit openSettings(); break;
    case PanelCommand::Id::update: emit showUpdate(); break;
    case PanelCommand::Id::quit: QApplication::quit(); break;
    }
    emit acted();
}

/*
 * Shows the session state as a tree of widgets that is built from a view model and replaced as a
 * whole. Model signals lead through scheduleRender(), and a show leads directly, to inputs(),
 * MenuBarPanelViewModel::build() and then apply(), which stores the result in vm_ and makes a new
 * content_ from it. The section builders read vm_ and parent their widgets to content_, so they
 * belong inside apply(), after both are set. Clicks go the other way: rows call openSession() or
 * run(), which change the model or emit signals for the host.
 */
#include "Shell/MenuBarPanel.h"

#include "Kit/SessionStyles.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/MenuFigures.h"
#include "Kit/Widgets/MenuRow.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Model/AppModel.h"
#include "Shell/SidebarCards.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QThread>
#include <QTimer>

namespace {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default; fixed as plain text, a string with tags in it appears
    // as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A column with no margins, `spacing` apart.
QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

MenuBarPanel::MenuBarPanel(AppModel& model, bool inDock, QWidget* parent)
    : QWidget(parent), model_(model), inDock_(inDock), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(14, 14, 14, 14);
    column_->setSpacing(0);
    if (!inDock_) setFixedWidth(panelWidth);
    // A value that inputs() reads but whose signal is not in this list stays stale on an open
    // panel until another signal or the next show. The signals share one member-pointer type,
    // which the braced list needs.
    for (auto changed : {&AppModel::activityChanged, &AppModel::isPausedChanged, &AppModel::dockEnabledChanged,
                         &AppModel::planChanged, &AppModel::codexPlanChanged, &AppModel::usageSettingsChanged,
                         &AppModel::codexBetaChanged, &AppModel::codexAvailableChanged, &AppModel::aggChanged,
                         &AppModel::snapshotsChanged, &AppModel::codexAggChanged, &AppModel::codexSnapshotsChanged})
        connect(&model_, changed, this, &MenuBarPanel::scheduleRender);
    // Built directly, because scheduleRender() does nothing while the panel is hidden; shown() and
    // the size are then filled in before the first show.
    apply(MenuBarPanelViewModel::build(inputs(model_, inDock_)));
}

MenuBarPanelViewModel::Inputs MenuBarPanel::inputs(const AppModel& model, bool inDock) {
    MenuBarPanelViewModel::Inputs in;
    // Points at the model's own snapshot, so the inputs have to be used before that is replaced;
    // the callers here build from them at once.
    in.snapshot = &model.activity();
    in.open = model.openSessions();
    in.working = model.workingSessions();
    in.waiting = model.waitingSessions();
    in.codexEnabled = model.codexEnabled();
    in.isPaused = model.isPaused();
    in.dockEnabled = model.dockEnabled();
    in.inDock = inDock;
    in.usageSettings = model.usageSettings();
    in.plan = model.plan();
    in.codexWeek = model.codexWeek();
    in.claudeToday = PlanMath::today(model.days(), model.usageSettings());
    // With Codex off, codexToday keeps its default value.
    if (in.codexEnabled) in.codexToday = model.usageSource(Assistant::codex).today;
    in.activeCores = QThread::idealThreadCount();
    return in;
}

void MenuBarPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // scheduleRender() drops changes that come while the panel is hidden, so a show reads the
    // model afresh.
    apply(MenuBarPanelViewModel::build(inputs(model_, inDock_)));
}

void MenuBarPanel::scheduleRender() {
    // Several signals in one turn of the event loop give one rebuild: the first sets the flag and
    // the rest return here.
    if (renderPending_ || !isVisible()) return;
    renderPending_ = true;
    // The delay also keeps a clicked row alive: pausing from a row changes the model, and a
    // rebuild inside that signal would delete the row while its click is still being handled.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the build, so a change signalled during it gets a render of its own.
        renderPending_ = false;
        apply(MenuBarPanelViewModel::build(inputs(model_, inDock_)));
    });
}

void MenuBarPanel::apply(const MenuBarPanelViewModel& vm) {
    // Stored first, because the section builders called below take their data from vm_.
    vm_ = vm;
    // The old rows, their layouts and their click connections go with the old widget. On the first
    // call content_ is null and the delete does nothing.
    delete content_;
    content_ = new QWidget(this);
    auto* items = column(content_, 12);
    items->addWidget(header());

    auto* figures = new QHBoxLayout;
    figures->setSpacing(6);
    for (const MenuStatViewModel& stat : vm_.figures)
        figures->addWidget(new MenuStat(stat.label, stat.value, stat.color, content_));
    items->addLayout(figures);

    for (const BudgetLineViewModel& line : vm_.budgets)
        items->addWidget(new BudgetLine(line.title, line.fraction, line.color, line.text, content_));
    // An empty list leaves out its section, heading included, and for the owned resources the
    // divider above it too.
    if (!vm_.now.empty()) items->addWidget(nowList());
    if (!vm_.owned.empty()) {
        items->addWidget(divider(content_));
        items->addWidget(ownedList());
    }
    items->addWidget(divider(content_));
    items->addWidget(commandList());
    auto* maker = new SecondaryLabel(QStringLiteral("by Quenby Limited"), Typography::system(10), content_);
    maker->setAlignment(Qt::AlignHCenter);
    items->addWidget(maker);
    column_->addWidget(content_);
    // A layout skips hidden widgets, and a new child counts as hidden until it is shown, so this
    // comes before the size is taken.
    content_->show();
    if (!inDock_) {
        // The popup fits its height to the new content; activating the layout first makes
        // adjustSize() use the new size hint. In the dock the host sets the size.
        column_->activate();
        adjustSize();
    }
}

QWidget* MenuBarPanel::header() {
    auto* box = new QWidget(content_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->addWidget(new AppLogo(26, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plainLabel(QStringLiteral("Tarrow?"), Typography::headline(), box));
    texts->addWidget(new SecondaryLabel(vm_.counts, Typography::caption(), box));
    row->addLayout(texts, 1);
    return box;
}

QWidget* MenuBarPanel::nowList() {
    auto* box = new QWidget(content_);
    auto* list = column(box, 6);
    list->addWidget(new SecondaryLabel(QStringLiteral("Now"), Typography::caption(QFont::DemiBold), box));
    for (const PanelSessionRow& session : vm_.now) {
        auto* button = new PressableRow(box);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(9);
        row->addWidget(new Dot(session.dot, 8, button));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(
            new FittedText(session.title, Typography::system(13, QFont::DemiBold), std::nullopt, 1, button), 1);
        if (session.badge) titleRow->addWidget(new AssistantBadge(SessionStyles::assistant(*session.badge), button));
        texts->addLayout(titleRow);
        texts->addWidget(new FittedText(session.status, Typography::caption(), Theme::Token::secondary, 1, button));
        row->addLayout(texts, 1);
        // A copy, because `session` refers into vm_, which the next apply() overwrites.
        const std::string id = session.id;
        connect(button, &PressableRow::clicked, this, [this, id] { openSession(id); });
        list->addWidget(button);
    }
    return box;
}

QWidget* MenuBarPanel::ownedList() {
    auto* box = new QWidget(content_);
    auto* list = column(box, 6);
    list->addWidget(new SecondaryLabel(vm_.ownedTitle, Typography::caption(QFont::DemiBold), box));
    for (const PanelResourceRow& resource : vm_.owned) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = new FittedText(resource.name, Typography::caption(), std::nullopt, 1, box);
        // Fixed widths for name and memory make the bars start and end alike in each row, so their
        // lengths compare. In the 340 wide popup a bar gets 340 - 28 - 110 - 56 - 16 = 130.
        name->setFixedWidth(110);
        row->addWidget(name);
        row->addWidget(new SizeBar(resource.fraction, resource.color, box), 1, Qt::AlignVCenter);
        auto* memory = new SecondaryLabel(resource.memory, Typography::caption(), box);
        memory->setFixedWidth(56);
        memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(memory);
        list->addLayout(row);
    }
    return box;
}

QWidget* MenuBarPanel::commandList() {
    auto* box = new QWidget(content_);
    auto* list = column(box, 2);
    for (const PanelCommand& command : vm_.commands) {
        auto* row = new MenuRow(command.title, command.hint, box);
        const PanelCommand::Id id = command.id;
        connect(row, &PressableRow::clicked, this, [this, id] { run(id); });
        list->addWidget(row);
    }
    return box;
}

void MenuBarPanel::openSession(const std::string& id) {
    // The window is asked for before the session is selected, and `acted` comes last, so a popup
    // closes only after both.
    emit openMainWindow();
    model_.show(id);
    emit acted();
}

void MenuBarPanel::run(PanelCommand::Id id) {
    switch (id) {
    case PanelCommand::Id::open: emit openMainWindow(); break;
    case PanelCommand::Id::stopLeftovers:
        emit openMainWindow();
        model_.setSection(AppSection::environments);
        emit stopLeftovers(vm_.leftoverIds);
        break;
    // Flips what the model holds now, not what the row showed when it was built.
    case PanelCommand::Id::pause: model_.setIsPaused(!model_.isPaused()); break;
    case PanelCommand::Id::sidePanel: model_.setDockEnabled(!model_.dockEnabled()); break;
    case PanelCommand::Id::settings: emit openSettings(); break;
    case PanelCommand::Id::update: break; // offered only with an updater, which this build does not have
    case PanelCommand::Id::quit: QApplication::quit(); break;
    }
    emit acted();
}

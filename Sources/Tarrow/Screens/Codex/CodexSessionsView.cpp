/*
 * Shows a list of Codex sessions beside one detail page, and redraws both from a single copy of
 * the data. apply() and chooseFilter() each store their value and run render(), which fills every
 * widget again from data_ and filter_. codexSessionsScreen() gathers that data from the model
 * whenever one of the followed signals fires. A click in the list makes a round trip: it leaves as
 * a signal, sets the model's selection, and the changed selection comes back through apply().
 */
#include "Screens/Codex/CodexSessionsView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionListView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/ModelFollower.h"
#include "Kit/SessionStyles.h"
#include "Kit/Widgets/DetailCards.h"

#include "Model/AppModel.h"
#include "Platform/MachineStats.h"
#include "Platform/UserAccount.h"

#include <QDesktopServices>
#include <QStackedWidget>
#include <QUrl>

CodexSessionsView::CodexSessionsView(QWidget* parent) : QWidget(parent) {
    list_ = new SessionListView([this](const std::string& id) { emit chosen(id); }, this);
    stack_ = sessionsFrame(this, list_);
    empty_ = new EmptyDetailView(stack_);
    // One detail page serves every session, so the folder callback reads folder_ when the button
    // is clicked, not when the page is built. Without a folder the click does nothing.
    detail_ = new SessionDetailView({[this] {
                                         if (folder_) emit showFolderClicked(*folder_);
                                     },
                                     [] {}, [this](TimelineFilter filter) { chooseFilter(filter); }},
                                    stack_);
    stack_->addWidget(empty_);
    stack_->addWidget(detail_);
}

void CodexSessionsView::apply(CodexSessionsData data) {
    data_ = std::move(data);
    render();
}

// Uses the data of the last apply() again, including its `now`, so changing the filter does not
// move the clock of the timeline.
void CodexSessionsView::chooseFilter(TimelineFilter filter) {
    filter_ = filter;
    render();
}

void CodexSessionsView::render() {
    // Looked up on the first render and kept for the life of the process.
    static const std::string home = UserAccount::homeDirectory();
    const CodexSessionsScreen::Inputs in{data_.activity,    data_.sessions,
                                         data_.titles,      data_.selected,
                                         data_.codexAgg,    data_.claudeAgg,
                                         data_.recentHours, MachineStats::processorCount(),
                                         data_.now,         home};
    list_->setList(CodexSessionsScreen::list(in), data_.selected);
    const std::optional<CodexSessionsScreen::Chosen> chosen = CodexSessionsScreen::choose(in);
    // With no session to show, folder_ is cleared too, so the folder of the session shown before
    // cannot be sent out later.
    if (!chosen) {
        folder_.reset();
        empty_->setText(CodexSessionsScreen::empty(in));
        stack_->setCurrentWidget(empty_);
        return;
    }
    // `events` is empty in a default CodexSessionsData, and calling an empty std::function throws,
    // so that case counts as no tool calls.
    const std::vector<ToolEvent> events = data_.events ? data_.events(chosen->session.id) : std::vector<ToolEvent>{};
    const CodexDetailModel model = CodexSessionsScreen::detail(*chosen, events, filter_, in);
    folder_ = model.folder;
    detail_->setHeader({model.title,
                        {model.state},
                        SessionStyles::assistant(Assistant::codex),
                        model.subtitle,
                        QStringLiteral("Show Folder"),
                        model.folder.has_value(),
                        false});
    detail_->setFigures(model.figures);
    detail_->setFilter(filter_);
    detail_->setTimeline(model.events, model.resources, Timeline::Clock{data_.now});
    detail_->setTimelineNote(CodexSessionsScreen::timelineNote);
    std::vector<QWidget*> panels{SessionPanelViews::tokens(model.tokens)};
    if (model.started) {
        // Copied because the button's callback outlives `model`, which is gone when render()
        // returns.
        const std::vector<TrackedResource> targets = model.started->stopTargets;
        const QString title = model.started->stopTitle;
        panels.push_back(SessionPanelViews::started(
            *model.started, [this, targets, title] { emit stopResourcesClicked(targets, title); }));
    }
    panels.push_back(SessionPanelViews::files(model.files));
    panels.push_back(
        SessionPanelViews::note(QStringLiteral("Linked from its history"), CodexSessionsScreen::linkedNote));
    detail_->setPanels(panels);
    stack_->setCurrentWidget(detail_);
}

CodexSessionsView* codexSessionsScreen(AppModel& model, QWidget* parent) {
    auto* view = new CodexSessionsView(parent);
    // The view is the context object, so the connection ends with it. The model is held by
    // reference and must outlive the view.
    QObject::connect(view, &CodexSessionsView::chosen, view,
                     [&model](const std::string& id) { model.setSelectedCodexSession(id); });
    QObject::connect(view, &CodexSessionsView::showFolderClicked, view, [](const std::string& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    });
    // The signals must cover what the lambda below reads: a value added there without its signal
    // would stay stale until another listed signal fires.
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
            &AppModel::selectedCodexSessionChanged, &AppModel::codexAggChanged, &AppModel::aggChanged,
            &AppModel::usageSettingsChanged, &AppModel::demoCodexCommandsChanged},
           [&model, view] {
               CodexSessionsData data;
               data.activity = model.activity();
               data.sessions = model.codexSessions();
               data.titles = model.codexTitles();
               data.selected = model.selectedCodexSession();
               data.codexAgg = model.codexAgg();
               data.claudeAgg = model.agg();
               // Passed as a function so that render() fetches the tool calls of the chosen
               // session alone. It stays in data_ and runs again on a filter change, long after
               // this lambda has returned.
               data.events = [&model](const std::string& id) { return model.codexEvents(id); };
               data.recentHours = static_cast<int>(model.usageSettings().recentHours);
               data.now = Instant::now();
               view->apply(std::move(data));
           });
    return view;
}

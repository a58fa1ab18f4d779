#include "Screens/Sessions/SessionsView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionListView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/ModelFollower.h"
#include "Kit/Widgets/DetailCards.h"
#include "Model/AppModel.h"

#include "Platform/MachineStats.h"
#include "Platform/UserAccount.h"

#include <QStackedWidget>

SessionsView::SessionsView(QWidget* parent) : QWidget(parent) {
    list_ = new SessionListView([this](const std::string& id) { emit chosen(id); }, this);
    stack_ = sessionsFrame(this, list_);
    empty_ = new EmptyDetailView(stack_);
    open_ = new SessionDetailView({[this] {
                                       if (shownSession_) emit openClicked(*shownSession_);
                                   },
                                   [this] {
                                       if (shownSession_) emit stopClicked(*shownSession_);
                                   },
                                   [this](TimelineFilter filter) { chooseFilter(filter); }},
                                  stack_);
    closed_ = new SessionDetailView({[] {}, [] {}, nullptr}, stack_);
    stack_->addWidget(empty_);
    stack_->addWidget(open_);
    stack_->addWidget(closed_);
}

SessionsScreen::Inputs SessionsView::inputs() const {
    static const std::string home = UserAccount::homeDirectory();
    return {data_.activity, data_.records, data_.selected,    data_.timeline,
            data_.agg,      data_.samples, data_.recentHours, MachineStats::processorCount(),
            data_.now,      home};
}

void SessionsView::apply(SessionsData data) {
    data_ = std::move(data);
    render();
}

void SessionsView::chooseFilter(TimelineFilter filter) {
    filter_ = filter;
    render();
}

void SessionsView::render() {
    const SessionsScreen::Inputs in = inputs();
    list_->setList(SessionsScreen::list(in), data_.selected);
    const SessionsScreen::Detail detail = SessionsScreen::choose(in);
    filter_ = SessionsScreen::carryFilter(detail, filter_);
    const Timeline::Clock clock{data_.now};
    shownSession_.reset();

    if (const auto* info = std::get_if<SessionInfo>(&detail)) {
        shownSession_ = *info;
        const SessionDetailModel model = SessionsScreen::open(*info, filter_, in);
        std::vector<PillStyle> pills{model.state};
        if (model.remoteControl) pills.push_back(*model.remoteControl);
        open_->setHeader({model.title, pills, std::nullopt, model.description, model.openText, true, model.canStop});
        open_->setFigures(model.figures);
        open_->setFilter(filter_);
        open_->setTimeline(model.events, model.resources, clock);
        const std::vector<TrackedResource> targets = model.started.stopTargets;
        const QString title = model.started.stopTitle;
        open_->setPanels({SessionPanelViews::tokens(model.tokens),
                          SessionPanelViews::started(
                              model.started, [this, targets, title] { emit stopResourcesClicked(targets, title); }),
                          SessionPanelViews::trail(model.trail), SessionPanelViews::files(model.files)});
        stack_->setCurrentWidget(open_);
    } else if (const auto* record = std::get_if<SessionRecord>(&detail)) {
        const ClosedDetailModel model = SessionsScreen::closed(*record, in);
        closed_->setHeader({model.title, {model.pill}, std::nullopt, model.subtitle, std::nullopt, true, false});
        closed_->setFigures({});
        closed_->setTimeline(model.events, {}, clock);
        closed_->setPanels({SessionPanelViews::tokens(model.tokens)});
        stack_->setCurrentWidget(closed_);
    } else {
        empty_->setText(SessionsScreen::empty());
        stack_->setCurrentWidget(empty_);
    }
}

SessionsView* sessionsScreen(AppModel& model, QWidget* parent) {
    auto* view = new SessionsView(parent);
    QObject::connect(view, &SessionsView::chosen, view, [&model](const std::string& id) { model.select(id); });
    follow(
        model, view,
        {&AppModel::activityChanged, &AppModel::sessionRecordsChanged, &AppModel::selectedSessionChanged,
         &AppModel::timelineChanged, &AppModel::aggChanged, &AppModel::samplesChanged, &AppModel::usageSettingsChanged},
        [&model, view] {
            SessionsData data;
            data.activity = model.activity();
            data.records = model.sessionRecords();
            data.selected = model.selectedSession();
            data.timeline = model.timeline();
            data.agg = model.agg();
            data.samples = model.samples();
            data.recentHours = static_cast<int>(model.usageSettings().recentHours);
            data.now = Instant::now();
            view->apply(std::move(data));
        });
    return view;
}

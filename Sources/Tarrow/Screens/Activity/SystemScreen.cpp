/*
 * Joins the System view to the model: a listed signal leads to fresh inputs, a newly built view
 * model and one `apply`, while the view's range choice goes back to the model. The callbacks hold
 * the model by reference, so it must outlive the view.
 */
#include "Screens/Activity/SystemScreen.h"

#include "Screens/Activity/SystemView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"

SystemView* systemScreen(AppModel& model, QWidget* parent) {
    SystemView::Actions actions;
    actions.chooseRange = [&model](ChartRange range) { model.setChartRange(range); };
    actions.coreLoads = model.coreLoads();
    auto* view = new SystemView(std::move(actions), parent);
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::systemHistoryChanged, &AppModel::keptSystemChanged,
            &AppModel::metricHistoryChanged, &AppModel::chartRangeChanged, &AppModel::codexEnabledChanged},
           [&model, view] {
               SystemViewModel::Inputs in;
               in.snapshot = model.activity();
               in.chart = model.systemChart();
               in.range = model.chartRange();
               // Takes the newest kept reading; with no history the CPU tile leaves Claude's share
               // out.
               if (!model.metricHistory().empty()) in.claudeCPU = model.metricHistory().back().machineCpu;
               in.codexEnabled = model.codexEnabled();
               in.activeCores = model.machine().processorCount;
               view->apply(SystemViewModel::build(in, model.now()));
           });
    return view;
}

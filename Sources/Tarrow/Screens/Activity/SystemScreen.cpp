#include "Screens/Activity/SystemScreen.h"

#include "Screens/Activity/SystemView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"

SystemView* systemScreen(AppModel& model, QWidget* parent) {
    auto* view = new SystemView([&model](int index) { model.setChartRange(static_cast<ChartRange>(index)); }, parent);
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::systemHistoryChanged, &AppModel::keptSystemChanged,
            &AppModel::metricHistoryChanged, &AppModel::chartRangeChanged, &AppModel::codexEnabledChanged},
           [&model, view] {
               SystemData data;
               data.snapshot = model.activity();
               data.chart = model.systemChart();
               data.range = static_cast<int>(model.chartRange());
               data.span = ChartRanges::span(model.chartRange());
               if (!model.metricHistory().empty()) data.claudeCPU = model.metricHistory().back().machineCpu;
               data.codexEnabled = model.codexEnabled();
               data.now = model.now();
               data.machine = model.machine();
               data.coreLoads = model.coreLoads();
               view->apply(std::move(data));
           });
    return view;
}

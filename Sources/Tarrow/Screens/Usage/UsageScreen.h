#pragma once
// The Usage screen of one assistant over the app model: it follows the model's usage figures
// and readings, builds only the tab in view, and sends the user's choices back to the model.

#include "Screens/Usage/UsageViewModel.h"

#include <set>
#include <string>

class AppModel;
class UsageView;

// What one redraw of the screen reads of the model.
struct UsageInputs {
    UsageSource source;
    UsageViewModel::Inputs frame; // its `source` is set when the state is applied
    UsageSettings settings;
    std::set<std::string> collapsedGroups;
};

UsageInputs usageInputs(const AppModel& model, Assistant assistant);
// The screen's frame and the tab in view.
void applyUsage(UsageView& view, const UsageInputs& state, Instant now);
UsageView* usageScreen(AppModel& model, Assistant assistant);

#pragma once
// The Usage screen of one assistant over the app model: it follows the model's usage figures
// and readings, builds only the tab in view, and sends the user's choices back to the model.

#include "Model/ModelTypes.h"

class AppModel;
class UsageView;

UsageView* usageScreen(AppModel& model, Assistant assistant);

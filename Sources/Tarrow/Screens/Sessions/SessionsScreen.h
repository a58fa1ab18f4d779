#pragma once
// The Sessions screen on the app model: it follows every value it reads (one build per burst
// of changes), chooses through the model's selection, and hands its buttons to the model.

#include "Screens/Sessions/SessionBrowserView.h"

#include <optional>
#include <string>

class AppModel;
class QWidget;
class SessionsView;

SessionsView* sessionsScreen(AppModel& model, QWidget* parent = nullptr);
// What a session list and its started card ask of the model: a chosen row goes to `select`, a
// stop raises the model's confirmation.
SessionBrowserView::Actions sessionBrowserActions(AppModel& model,
                                                  void (AppModel::*select)(std::optional<std::string>));

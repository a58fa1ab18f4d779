#pragma once
// The cards beside a session's timeline, built afresh from their models on each refresh.

#include "Screens/Sessions/SessionPanelsViewModel.h"

#include <QWidget>

#include <functional>

class Panel;

// The CPU bars over the memory line of a session's trail; axes hidden, the caption gives
// the ranges. A bar of `cpuTop` fills the bars' height.
class TrailChart : public QWidget {
public:
    TrailChart(std::vector<Sample> samples, double cpuTop, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Sample> samples_;
    double cpuTop_;
};

namespace SessionPanelViews {

// `stop` asks for everything the session started to be stopped.
Panel* started(const StartedPanelViewModel& model, const std::function<void()>& stop);
Panel* tokens(const TokensPanelViewModel& model);
Panel* trail(const ResourcesPanelViewModel& model);
Panel* files(const FilesPanelViewModel& model);
// A card holding one wrapped note.
Panel* note(const QString& title, const QString& text);

} // namespace SessionPanelViews

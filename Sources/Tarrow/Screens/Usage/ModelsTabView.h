#pragma once
// The Models tab: the per-model limits, the models of this week, each day's model mix and
// where the assistant ran.

#include "Screens/Usage/ModelsTabViewModel.h"

#include <QWidget>

class EmptyNote;
class StackedBarChart;
class SubHeader;
class UsageLines;

// A heading, then "Nothing this week yet." or the ranked lines.
class RankList : public QWidget {
public:
    explicit RankList(QWidget* parent = nullptr);
    void apply(const RankListViewModel& vm);

private:
    SubHeader* header_ = nullptr;
    EmptyNote* empty_ = nullptr;
    UsageLines* lines_;
    RankListViewModel vm_;
};

class ModelsTabView : public QWidget {
public:
    explicit ModelsTabView(QWidget* parent = nullptr);
    void apply(const ModelsTabViewModel& vm);
    const ModelsTabViewModel& model() const { return vm_; }

private:
    QWidget* limits_;
    UsageLines* limitLines_;
    RankList* models_;
    QWidget* mix_;
    StackedBarChart* mixChart_;
    RankList* entrypoints_;
    ModelsTabViewModel vm_;
};

#pragma once
// Two blocks of the "VMs & containers" page: the products found on this computer as chips
// (with the ones looked for and not found), and what closed sessions left running, with one
// button to stop it all.

#include "Screens/Environments/EnvironmentsViewModel.h"
#include "Screens/Environments/ResourceRowView.h"

#include "Kit/Widgets/KeyedRows.h"

#include <QWidget>

#include <functional>
#include <memory>

class FittedText;
class FlowLayout;
class Pill;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A text on a capsule, filled or outlined, with an optional dot before it.
class Capsule : public QWidget {
public:
    Capsule(bool outlined, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // None: no dot.
    void setDot(std::optional<Theme::Paint> dot);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool outlined_;
    QString text_;
    std::optional<Theme::Paint> dot_;
};

class ProviderChipsView : public QWidget {
public:
    explicit ProviderChipsView(QWidget* parent = nullptr);
    void apply(const ProviderChipsViewModel& model);
    QString closingText() const;

private:
    FlowLayout* flow_;
    std::vector<Capsule*> chips_;
    Capsule* closing_;
    QLabel* closingPlain_;
};

class LeftoversBlockView : public QWidget {
public:
    LeftoversBlockView(const ResourceRowView::Actions& actions, std::function<void()> toggle,
                       QWidget* parent = nullptr);
    void apply(const LeftoversViewModel& model, const QString& selected);
    QPushButton* toggleButton() const { return toggle_; }
    QPushButton* stopButton() const { return stop_; }
    QString title() const;
    QString detail() const;
    QString summary() const;
    ResourceRowView* row(const QString& lineId) const { return rows_->find(lineId); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const ResourceRowView::Actions& actions_;
    LeftoversViewModel model_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* toggle_;
    QPushButton* stop_;
    QWidget* summaryLine_;
    Pill* summaryPill_;
    FittedText* summary_;
    QVBoxLayout* list_;
    std::unique_ptr<KeyedRows<ResourceRowView>> rows_;
};

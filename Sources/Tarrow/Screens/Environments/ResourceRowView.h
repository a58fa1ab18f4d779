#pragma once
// The lines of the "VMs & containers" tables as widgets updated in place (see
// ResourceRowViewModel): the column headings, a resource row, a compose group's header row,
// the "Started by" cell and the CPU figure. Every click is handed to the actions; nothing is
// stopped or changed here.

#include "Screens/Environments/EnvironmentsViewModel.h"
#include "Screens/Environments/ResourceRowViewModel.h"

#include "Kit/Widgets/GridLine.h"
#include "Model/CoreLoads.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AssistantBadge;
class FittedText;
class HoverPopover;
class MiddleElidedLabel;
class Pill;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

class ResourceHeaderView : public GridLine {
public:
    explicit ResourceHeaderView(const QString& kindTitle, QWidget* parent = nullptr);
};

// The session's assistant, the pill of how sure the link is and a button to the session.
class WhoCellView : public QWidget {
public:
    WhoCellView(std::function<void(const std::string&)> showSession, QWidget* parent = nullptr);
    void apply(const WhoCellViewModel& model);
    Pill* pill() const { return pill_; }
    const QString& sessionText() const { return model_.sessionText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The session's name, cut to the button's width.
    void elide();

    std::function<void(const std::string&)> showSession_;
    WhoCellViewModel model_;
    AssistantBadge* badge_;
    Pill* pill_;
    QPushButton* session_;
};

// A CPU share over the busy cores; resting on it opens the per-core popover of the figure
// shown at that moment.
class CpuFigureView : public QWidget {
public:
    CpuFigureView(CoreLoadSource loads, QWidget* parent = nullptr);
    void apply(const CpuFigure& figure);
    QString share() const;

private:
    CoreLoadSource loads_;
    CpuFigure figure_;
    QLabel* share_;
    QLabel* cores_;
    HoverPopover* hover_;
};

// A line of the tables that can be selected: painted with the selection colour while it is.
class SelectableLine : public GridLine {
public:
    // What the rows ask of the model; every line of the tables shares one, named
    // `ResourceRowView::Actions` by its users.
    struct Actions {
        std::function<void(const std::vector<TrackedResource>& items, const std::optional<QString>& title)> stop;
        std::function<void(const std::string& sessionId)> showSession;
        // Asks to add or remove the dev-container hook in `folder`, whose real path the scan
        // first saw as `realFolder`.
        std::function<void(const std::string& folder, const std::optional<std::string>& realFolder,
                           const std::string& name, bool remove)>
            containerHook;
        std::function<void(const QString& lineId)> select; // a click on a row
        CoreLoadSource coreLoads;
    };

    SelectableLine(QString id, const Actions& actions, QWidget* parent);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    const QString& lineId() const { return id_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The row's own background under the selection; none by default.
    virtual std::optional<Theme::Paint> background() const { return std::nullopt; }
    QVBoxLayout* column_;
    QWidget* line_; // the columns, above the divider
    const Actions& actions_;

private:
    QString id_;
    bool selected_ = false;
};

// The five cells a resource row and a compose group's header end with: memory, CPU, running
// time, "Started by" and a button.
struct FigureCells {
    // Adds the cells to `row`, in `line`.
    static FigureCells add(QHBoxLayout* row, QWidget* line, const SelectableLine::Actions& actions);
    // The cells of the grid's columns, the kind's first.
    std::vector<QWidget*> columns(QWidget* kind) const;
    void apply(const QString& memoryText, const CpuFigure& cpuFigure, const QString& runningText,
               const WhoCellViewModel& whoModel);

    QLabel* memory = nullptr;
    CpuFigureView* cpu = nullptr;
    QLabel* running = nullptr;
    WhoCellView* who = nullptr;
    QPushButton* button = nullptr;
    QWidget* buttonCell = nullptr;
};

class ResourceRowView : public SelectableLine {
public:
    ResourceRowView(QString id, const Actions& actions, QWidget* parent = nullptr);
    void apply(const ResourceRowViewModel& model);
    const ResourceRowViewModel& model() const { return model_; }

    // For tests: the parts and the context menu as it would open now.
    QPushButton* stopButton() const { return cells_.button; }
    QPushButton* hookButton() const { return hook_; }
    WhoCellView* who() const { return cells_.who; }
    QMenu* contextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ResourceRowViewModel model_;
    QWidget* indent_;
    FittedText* name_;
    QLabel* hookText_;
    QPushButton* hook_;
    QLabel* ports_;
    Pill* tag_;
    MiddleElidedLabel* detail_;
    FigureCells cells_;
    QMenu* menu_ = nullptr;
};

// A compose project's header row: fold or open, its sums, and "Stop all".
class ContainerGroupView : public SelectableLine {
public:
    ContainerGroupView(QString id, const Actions& actions, std::function<void(const QString&)> toggle,
                       QWidget* parent = nullptr);
    void apply(const ContainerGroupViewModel& model);
    const ContainerGroupViewModel& model() const { return model_; }
    QPushButton* toggleButton() const { return toggle_; }
    QPushButton* stopAllButton() const { return cells_.button; }

protected:
    std::optional<Theme::Paint> background() const override;

private:
    std::function<void(const QString&)> onToggle_;
    ContainerGroupViewModel model_;
    QPushButton* toggle_;
    QLabel* count_;
    FigureCells cells_;
};

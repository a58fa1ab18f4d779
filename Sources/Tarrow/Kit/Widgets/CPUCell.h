#pragma once
// A CPU reading in a table cell, as a share of the machine (or of a virtual machine's cores)
// with the busy cores under it from 10 % of one core up; resting the pointer on it opens the
// per-core popover, which reads the cores with the reader it is given while it is open.

#include "Kit/CpuFigure.h"
#include "Kit/Widgets/HoverPopover.h"

#include "Model/CoreLoads.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CoreGrid;
class QLabel;
class QStackedWidget;

class CoresPopover : public QWidget {
public:
    using Reader = CoreLoadReader;

    // Reads this computer's cores, or the virtual machine's, from `loads` once a second.
    CoresPopover(CoresSpec spec, const CoreLoadSource& loads, QWidget* parent = nullptr);
    CoresPopover(CoresSpec spec, Reader reader, std::chrono::milliseconds pause, QWidget* parent = nullptr);

    const std::vector<double>& bars() const { return bars_; }
    bool unreadable() const { return unreadable_; }
    // The core area's state: "waiting", "bars" or "unreadable".
    QString showing() const;

private:
    void cycle();
    void arrived(const std::optional<std::vector<double>>& reading);

    std::shared_ptr<Reader> reader_;
    std::chrono::milliseconds pause_;
    std::vector<double> bars_;
    bool unreadable_ = false;
    QStackedWidget* area_;
    CoreGrid* grid_;
};

class CPUCell : public QWidget {
public:
    CPUCell(std::optional<double> perCore, std::optional<int> cores, std::optional<int32_t> vmPID, const QString& what,
            const CoreLoadSource& loads, QWidget* parent = nullptr);
    // None without a reading.
    HoverPopover* hover() const { return hover_; }
    QString share() const;
    std::optional<QString> coresLine() const;

private:
    QLabel* share_;
    QLabel* cores_ = nullptr;
    HoverPopover* hover_ = nullptr;
};

// Opens the per-core popover over `view` while the pointer rests on it.
HoverPopover* coresOnHover(QWidget* view, const CoresSpec& spec, const CoreLoadSource& loads,
                           const OneShotTimers& timers = eventLoopTimer);
// A place of a painted table or tile that opens the per-core popover of `spec`; none without one.
std::optional<HoverPopover::Spot> coresSpot(const QString& key, const QRect& rect, const std::optional<CoresSpec>& spec,
                                            const CoreLoadSource& loads);

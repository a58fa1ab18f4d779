#pragma once
// The per-core popover a CPU figure opens while the pointer rests on it: the load of each of
// this computer's cores (or a virtual machine's), read with the reader it is given while it
// is open.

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

// A place of a painted table or tile that opens the per-core popover of `spec`; none without one.
std::optional<HoverPopover::Spot> coresSpot(const QString& key, const QRect& rect, const std::optional<CoresSpec>& spec,
                                            const CoreLoadSource& loads);

#pragma once
// The storage screens' stand-in while no scan has finished: a large spinner, whose folders are
// being scanned and how far it has got. Each time it comes on screen it asks for a scan
// unless the last one is recent.

#include "Screens/Storage/Overview/ScanningViewModel.h"

#include <QWidget>

#include <functional>

class QLabel;

class ScanningView : public QWidget {
public:
    // `appeared` runs each time the view comes on screen.
    explicit ScanningView(std::function<void()> appeared, QWidget* parent = nullptr);
    void apply(const ScanningViewModel& vm);
    const ScanningViewModel& viewModel() const { return vm_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> appeared_;
    ScanningViewModel vm_;
    QLabel* heading_;
    QLabel* count_;
    QLabel* note_;
};

#pragma once
// The main window's confirmations: an alert with the confirming button first (marked when it
// stops or removes something) and "Cancel" second. Escape and closing the alert cancel.

#include "Shell/MainWindow/SheetsViewModel.h"

#include <QMessageBox>

class Confirmation : public QMessageBox {
    Q_OBJECT

public:
    Confirmation(const ConfirmationViewModel& vm, QWidget* parent);
    QAbstractButton* confirmButton() const { return confirm_; }

signals:
    // Once, when the alert closes: true for the confirming button.
    void answered(bool confirmed);

private:
    QAbstractButton* confirm_;
};

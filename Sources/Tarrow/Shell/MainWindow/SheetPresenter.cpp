/*
 * Keeps up to two dialogs, a sheet and one stacked over it, in step with what the caller asks for.
 * Both go through open() and takeDown(), which keep the user's closing, reported by a signal,
 * apart from a removal by the caller, which is silent.
 */
#include "Shell/MainWindow/SheetPresenter.h"

#include <QDialog>

SheetPresenter::SheetPresenter(QWidget* window) : QObject(window), window_(window) {}

void SheetPresenter::add(Sheet sheet, Factory factory) { factories_[sheet] = std::move(factory); }

bool SheetPresenter::has(Sheet sheet) const { return factories_.count(sheet) > 0; }

std::optional<Sheet> SheetPresenter::shown() const { return dialog_ ? sheet_ : std::nullopt; }

QDialog* SheetPresenter::make(Sheet sheet, QWidget* parent) { return factories_.at(sheet)(parent); }

void SheetPresenter::takeDown(QPointer<QDialog>& slot) {
    if (!slot) return;
    QDialog* old = slot;
    slot = nullptr;
    // Must come before close(), whose finished signal would otherwise reach the handler from
    // open().
    old->disconnect(this);
    old->close();
    old->deleteLater();
}

void SheetPresenter::open(QDialog* dialog, Sheet sheet, QPointer<QDialog>& slot) {
    slot = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    if (quit_) dialog->addAction(quit_);
    connect(dialog, &QDialog::finished, this, [this, dialog, sheet, &slot] {
        // Ignores a dialog that no longer holds its slot, so a replaced one can't clear its
        // successor.
        if (slot != dialog) return;
        slot = nullptr;
        dialog->deleteLater();
        emit closed(sheet);
    });
    dialog->open();
    // Keys go to the sheet, not to the window it blocks.
    dialog->activateWindow();
}

void SheetPresenter::present(std::optional<Sheet> sheet, const QString& identity) {
    if (dialog_ && sheet_ == sheet && identity_ == identity) return;
    // The stacked dialog is a child of the one below, so it goes first.
    takeDown(stacked_);
    stackedSheet_.reset();
    takeDown(dialog_);
    sheet_ = sheet;
    identity_ = identity;
    if (!sheet) return;
    open(make(*sheet, window_), *sheet, dialog_);
}

std::optional<Sheet> SheetPresenter::stacked() const { return stacked_ ? stackedSheet_ : std::nullopt; }

void SheetPresenter::stack(std::optional<Sheet> sheet) {
    // With no sheet below, the request counts as none.
    if (!dialog_) sheet.reset();
    if (stacked_ && stackedSheet_ == sheet) return;
    takeDown(stacked_);
    stackedSheet_ = sheet;
    if (!sheet) return;
    open(make(*sheet, dialog_), *sheet, stacked_);
}

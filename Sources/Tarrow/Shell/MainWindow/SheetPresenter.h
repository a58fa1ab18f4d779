#pragma once
// Shows the main window's sheets one at a time, as window-modal dialogs. The models raise a
// sheet by a flag or a request; the controller hands the first raised one here, and when the
// user closes a sheet the presenter says so, the controller clears the flag and hands on the
// next. A sheet family adds its dialog with `add`; every sheet the models can raise has one.

#include "Shell/MainWindow/SheetsViewModel.h"

#include <QAction>
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

class QAction;
class QWidget;

class SheetPresenter : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QDialog*(QWidget* parent)>;

    explicit SheetPresenter(QWidget* window);

    void add(Sheet sheet, Factory factory);
    // The window's Quit command, which works in every sheet too: a sheet is a window of its
    // own, out of reach of the main window's shortcuts.
    void setQuit(QAction* quit) { quit_ = quit; }
    bool has(Sheet sheet) const;
    // Shows `sheet` unless it is up already; takes down a sheet the models no longer ask for.
    // `identity` tells two requests of the same sheet apart: a new one is a new dialog.
    void present(std::optional<Sheet> sheet, const QString& identity = {});
    std::optional<Sheet> shown() const;
    QDialog* dialog() const { return dialog_; }
    // Shows `sheet` stacked over the sheet that is up (the update sheet over the settings),
    // window-modal to it; none takes a stacked sheet down. Nothing is stacked while no sheet
    // is up, and a stacked sheet goes when the one under it goes.
    void stack(std::optional<Sheet> sheet);
    std::optional<Sheet> stacked() const;
    QDialog* stackedDialog() const { return stacked_; }

signals:
    // The user closed the sheet.
    void closed(Sheet sheet);

private:
    QDialog* make(Sheet sheet, QWidget* parent);
    // Opens `dialog` window-modal; its closing by the user is reported as `sheet` closed.
    void open(QDialog* dialog, Sheet sheet, QPointer<QDialog>& slot);
    // Takes down a dialog the models no longer ask for: not the user's closing.
    void takeDown(QPointer<QDialog>& slot);

    QWidget* window_;
    QPointer<QAction> quit_;
    std::map<Sheet, Factory> factories_;
    QPointer<QDialog> dialog_;
    std::optional<Sheet> sheet_;
    QPointer<QDialog> stacked_;
    std::optional<Sheet> stackedSheet_;
    QString identity_;
};

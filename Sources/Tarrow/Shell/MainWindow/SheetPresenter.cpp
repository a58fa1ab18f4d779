#include "Shell/MainWindow/SheetPresenter.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

QDialog* placeholderSheet(const QString& title, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(26, 22, 26, 18);
    column->setSpacing(8);
    auto* heading = new QLabel(title, dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Typography::system(17, QFont::Bold));
    column->addWidget(heading);
    column->addWidget(new SecondaryLabel(QStringLiteral("This sheet is not built yet."), Typography::body(), dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addSpacing(8);
    column->addWidget(buttons);
    dialog->setMinimumWidth(420);
    return dialog;
}

} // namespace

SheetPresenter::SheetPresenter(QWidget* window) : QObject(window), window_(window) {}

void SheetPresenter::add(Sheet sheet, Factory factory) { factories_[sheet] = std::move(factory); }

QString SheetPresenter::title(Sheet sheet) {
    switch (sheet) {
    case Sheet::setup: return QStringLiteral("Set up monitoring");
    case Sheet::codexPrompt: return QStringLiteral("Watch Codex too?");
    case Sheet::settings: return QStringLiteral("Settings");
    case Sheet::update: return QStringLiteral("Update");
    case Sheet::cleanup: return QStringLiteral("Clean up");
    case Sheet::check: return QStringLiteral("Check");
    }
    return {};
}

std::optional<Sheet> SheetPresenter::shown() const { return dialog_ ? sheet_ : std::nullopt; }

QDialog* SheetPresenter::make(Sheet sheet, QWidget* parent) {
    auto found = factories_.find(sheet);
    if (found != factories_.end() && found->second) return found->second(parent);
    return placeholderSheet(title(sheet), parent);
}

void SheetPresenter::takeDown(QPointer<QDialog>& slot) {
    if (!slot) return;
    QDialog* old = slot;
    slot = nullptr;
    old->disconnect(this);
    old->close();
    old->deleteLater();
}

void SheetPresenter::open(QDialog* dialog, Sheet sheet, QPointer<QDialog>& slot) {
    slot = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    if (quit_) dialog->addAction(quit_);
    connect(dialog, &QDialog::finished, this, [this, dialog, sheet, &slot] {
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
    if (!dialog_) sheet.reset();
    if (stacked_ && stackedSheet_ == sheet) return;
    takeDown(stacked_);
    stackedSheet_ = sheet;
    if (!sheet) return;
    open(make(*sheet, dialog_), *sheet, stacked_);
}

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

QDialog* SheetPresenter::make(Sheet sheet) {
    auto found = factories_.find(sheet);
    if (found != factories_.end() && found->second) return found->second(window_);
    return placeholderSheet(title(sheet), window_);
}

void SheetPresenter::present(std::optional<Sheet> sheet, const QString& identity) {
    if (dialog_ && sheet_ == sheet && identity_ == identity) return;
    if (dialog_) {
        // Taken down because the models no longer ask for it: not the user's closing.
        QDialog* old = dialog_;
        dialog_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    sheet_ = sheet;
    identity_ = identity;
    if (!sheet) return;
    QDialog* dialog = make(*sheet);
    dialog_ = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    const Sheet shownSheet = *sheet;
    connect(dialog, &QDialog::finished, this, [this, dialog, shownSheet] {
        if (dialog_ != dialog) return;
        dialog_ = nullptr;
        dialog->deleteLater();
        emit closed(shownSheet);
    });
    dialog->open();
}

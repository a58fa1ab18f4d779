/*
 * Builds a two-button message box from a view model and, when it finishes, emits `answered` with
 * true if the confirming button was clicked.
 */
#include "Shell/MainWindow/Confirmations.h"

#include "Kit/Widgets/MessageWidth.h"
#include "Kit/Widgets/Painting.h"

#include <QPushButton>

Confirmation::Confirmation(const ConfirmationViewModel& vm, QWidget* parent) : QMessageBox(parent) {
    setObjectName(QStringLiteral("confirmation"));
    setWindowTitle(QStringLiteral("Tarrow?"));
    setIcon(vm.destructive ? QMessageBox::Warning : QMessageBox::Question);
    setTextFormat(Qt::PlainText);
    setText(vm.title);
    // The message is shown as written, line breaks and indents included.
    setInformativeText(QStringLiteral("<div style=\"white-space: pre-wrap\">") + vm.message.toHtmlEscaped() +
                       QStringLiteral("</div>"));
    MessageWidth::fitToMessage(*this);
    auto* confirm = addButton(vm.confirm, vm.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    // A destructive choice gets a red button.
    if (vm.destructive)
        confirm->setStyleSheet(
            QStringLiteral("color: %1;").arg(Painting::resolve(Theme::Token::red, this).name(QColor::HexRgb)));
    confirm_ = confirm;
    QPushButton* cancel = addButton(vm.cancel, QMessageBox::RejectRole);
    // Escape counts as a click on cancel, so it answers false.
    setEscapeButton(cancel);
    // For a destructive question Return cancels; otherwise it confirms.
    setDefaultButton(vm.destructive ? cancel : confirm);
    setWindowModality(Qt::WindowModal);
    // The clicked button is compared because the result code of a box with custom buttons does not
    // name a standard answer.
    connect(this, &QMessageBox::finished, this, [this] { emit answered(clickedButton() == confirm_); });
}

/*
 * Builds the Codex question as one column of heading, intro, folder box, note and buttons, and
 * hands the answer to a single callback. The buttons call QDialog's accept and reject, which both
 * end in the overridden done, where the callback runs.
 */
#include "Shell/MainWindow/CodexPromptView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel* wrapped(const QString& text, const QFont& font, bool secondary, QWidget* parent) {
    QLabel* label = secondary ? new SecondaryLabel(text, font, parent) : new QLabel(text, parent);
    // Plain text shows a folder name holding "<" or "&" as written, not as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    // Minimum makes the size hint the least height, so the layout does not squeeze the label below
    // it.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// Codex's folder on the secondary level of the window's background.
class FolderBox : public QWidget {
public:
    FolderBox(const CodexPromptViewModel& vm, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        row->addWidget(new Dot(Theme::Token::codex, 9, this), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(wrapped(vm.boxTitle, Typography::system(13, QFont::DemiBold), false, this));
        texts->addWidget(wrapped(vm.boxText, Typography::callout(), true, this));
        // The stretch gives the texts all the width that the dot leaves.
        row->addLayout(texts, 1);
    }

protected:
    // Qt paints a parent before its children, so the fill lies behind the dot and the texts.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::rounded(rect(), 10), Painting::secondaryFill(this));
    }
};

} // namespace

CodexPromptView::CodexPromptView(const CodexPromptViewModel& vm, Actions actions, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("codexBetaPrompt"));
    setWindowTitle(vm.title);
    // The fixed width settles where the labels wrap: 560 less 26 on either side leaves 508 for the
    // column.
    setFixedWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(16);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new BetaTag(this), 0, Qt::AlignVCenter);
    auto* title = new QLabel(vm.title, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::system(17, QFont::Bold));
    heading->addWidget(title, 1);
    column->addLayout(heading);
    column->addWidget(wrapped(vm.intro, Typography::body(), false, this));
    column->addWidget(new FolderBox(vm, this));
    column->addWidget(wrapped(vm.note, Typography::callout(), true, this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* decline = new QPushButton(vm.decline, this);
    auto* accept = new QPushButton(vm.accept, this);
    // Return answers yes. Push buttons in a dialog are auto-default unless told otherwise, so this
    // is switched off for `decline`, which would else become the default on taking focus.
    accept->setDefault(true);
    accept->setAutoDefault(true);
    decline->setAutoDefault(false);
    buttons->addWidget(decline);
    buttons->addWidget(accept);
    column->addLayout(buttons);
    connect(decline, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
}

// Buttons, Escape and closing the window all arrive here, so the answer is reported in one place.
// Whatever is not Accepted counts as no. The callback runs before QDialog::done hides the dialog
// and emits its signals, so whoever listens to those finds the choice already made.
void CodexPromptView::done(int result) {
    if (actions_.choose) actions_.choose(result == QDialog::Accepted);
    QDialog::done(result);
}

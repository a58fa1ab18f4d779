/*
 * Builds one dialog and refills it from a view model that is handed in whole. The constructor lays
 * out the rows once, without the model's values; apply stores a new model and then fills, shows or
 * hides those rows, so it has to run before the sheet says anything useful. The link and install
 * handlers read the stored model at the moment of the click and pass the result to the caller's
 * callbacks. The status text carries a colour of its own, which is worked out again after each
 * apply and at each palette change.
 */
#include "Screens/Update/UpdateSheetView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/AppLogo.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/ScrollingPage.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The width inside the sheet's margins.
constexpr int contentWidth = UpdateSheetViewModel::width - 2 * 22;

// The notes' box: the secondary colour at 8 % behind the text, corners of radius 10.
class NotesBox : public QScrollArea {
public:
    explicit NotesBox(QWidget* parent) : QScrollArea(parent) {
        setFixedWidth(contentWidth);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With the viewport left unfilled, the translucent colour from paintEvent lies directly on
        // the sheet's background.
        viewport()->setAutoFillBackground(false);
        scrollsByKeyboard(this);
    }
    // As high as the notes at the box's fixed width, up to the most the sheet allows.
    QSize sizeHint() const override {
        // Measured as if the scroll bar were there, so that text that fits never brings it.
        const int content =
            widget() ? widget()->heightForWidth(contentWidth - verticalScrollBar()->sizeHint().width()) : 0;
        // Three cases: notes 300 high give 260 and scroll, notes 90 high give 90, and no widget or
        // a negative heightForWidth gives 0. The frame adds nothing while the shape is NoFrame.
        return {QScrollArea::sizeHint().width(),
                std::min(UpdateSheetViewModel::notesMaximumHeight, std::max(content, 0) + 2 * frameWidth())};
    }

protected:
    // A scroll area's paint events are for its viewport, so the painter has to be opened on the
    // viewport rather than on the box itself. It is ended before the base class runs, so that two
    // painters are never active on the same surface.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::rounded(viewport()->rect(), 10),
                         Painting::resolve(Theme::Paint(Theme::Token::secondary).withOpacity(0.08), this));
        painter.end();
        QScrollArea::paintEvent(event);
    }
};

} // namespace

UpdateSheetView::UpdateSheetView(Actions actions, QWidget* parent) : QDialog(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("updateSheet"));
    setWindowTitle(QStringLiteral("Software Update"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    // The dialog takes the layout's size hint as its fixed size, so it grows and shrinks by itself
    // when apply shows or hides a row, and the user can't resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new AppLogo(44, this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(this);
    // The title contains a version string taken from the release, so any markup in it is shown
    // literally.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::system(17, QFont::Bold));
    titles->addWidget(title_);
    youHave_ = new SecondaryLabel(QString(), Typography::body(), this);
    titles->addWidget(youHave_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    notesBox_ = new NotesBox(this);
    // Created without a parent; setWidget below hands ownership to the scroll area.
    notes_ = new QLabel;
    notes_->setTextFormat(Qt::RichText);
    notes_->setWordWrap(true);
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notes_->setContentsMargins(10, 10, 10, 10);
    notes_->setFont(Typography::body());
    // Lets the text be selected and links be followed by mouse or keyboard. The label doesn't open
    // links by itself unless told to, so a click arrives at the handler below.
    notes_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(notes_, &QLabel::linkActivated, this, [this](const QString& link) {
        if (actions_.openUrl) actions_.openUrl(QUrl(link));
    });
    notesBox_->setWidget(notes_);
    // The scroll area fills its widget's background; the box's own colour shows through instead.
    notes_->setAutoFillBackground(false);
    column->addWidget(notesBox_);

    // Spinner and text share one widget, so hiding the row takes both away and leaves no gap in
    // the column.
    statusRow_ = new QWidget(this);
    auto* status = new QHBoxLayout(statusRow_);
    status->setContentsMargins(0, 0, 0, 0);
    spinner_ = new Spinner(14, statusRow_);
    status->addWidget(spinner_);
    status_ = new QLabel(statusRow_);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status->addWidget(status_, 1);
    column->addWidget(statusRow_);

    elsewhere_ = new SecondaryLabel(QString(), Typography::callout(), this);
    elsewhere_->setWordWrap(true);
    column->addWidget(elsewhere_);

    // The button row is always there and holds the sheet at its width.
    auto* buttonRow = new QWidget(this);
    buttonRow->setFixedWidth(contentWidth);
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    page_ = new QLabel(buttonRow);
    page_->setTextFormat(Qt::RichText);
    page_->setFont(Typography::callout());
    page_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link's own target, "page", is only a placeholder. The address comes from the stored
    // model, so the click opens the page of the release shown last.
    connect(page_, &QLabel::linkActivated, this, [this](const QString&) {
        if (vm_.releasePage && actions_.openUrl) actions_.openUrl(*vm_.releasePage);
    });
    buttons->addWidget(page_);
    buttons->addStretch(1);
    later_ = new QPushButton(QStringLiteral("Later"), buttonRow);
    // A dialog's buttons are auto-default unless told otherwise, and a focused one would then take
    // Return. Turning it off here leaves Return to whichever button apply has made the default.
    later_->setAutoDefault(false);
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(later_);
    install_ = new ProminentButton(QStringLiteral("Install and Relaunch"), buttonRow);
    install_->setDefault(true);
    connect(install_, &QPushButton::clicked, this, [this] {
        // The release on offer when the button was drawn.
        if (vm_.release && actions_.install) actions_.install(*vm_.release);
    });
    buttons->addWidget(install_);
    column->addWidget(buttonRow);
}

// The model is stored first because the handlers and recolour read vm_ rather than the argument.
// It can be called any number of times; rows without a value are hidden instead of removed.
void UpdateSheetView::apply(const UpdateSheetViewModel& vm) {
    vm_ = vm;
    title_->setText(vm_.title);
    youHave_->setText(vm_.youHave);
    notesBox_->setVisible(vm_.notesHtml.has_value());
    // Replaced only when it differs, so a mere status change leaves the notes as the reader has
    // them. When the offer goes away the old text stays behind in the hidden box.
    if (vm_.notesHtml && notes_->text() != *vm_.notesHtml) notes_->setText(*vm_.notesHtml);
    // The box's size hint depends on the text inside it, so the layout has to be told to ask
    // again; otherwise the sheet could keep the height of the previous notes.
    notesBox_->updateGeometry();
    statusRow_->setVisible(vm_.statusStyle != UpdateSheetViewModel::StatusStyle::none);
    spinner_->setVisible(vm_.statusStyle == UpdateSheetViewModel::StatusStyle::busy);
    status_->setText(vm_.status);
    status_->setFont(vm_.statusStyle == UpdateSheetViewModel::StatusStyle::failure ? Typography::callout()
                                                                                   : Typography::body());
    elsewhere_->setVisible(vm_.elsewhere.has_value());
    elsewhere_->setText(vm_.elsewhere.value_or(QString()));
    page_->setVisible(vm_.releasePage.has_value());
    page_->setText(vm_.releasePage ? QStringLiteral("<a href=\"page\">Release page</a>") : QString());
    install_->setVisible(vm_.showInstall);
    install_->setEnabled(vm_.installEnabled);
    // Return presses Later when there is nothing to install.
    later_->setDefault(!vm_.showInstall);
    // A new status style changes the colour without any palette event, so it is applied here by
    // hand.
    recolour();
}

// The status label holds an explicit text colour that would not follow a switch between light and
// dark, so it is resolved again here.
void UpdateSheetView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

// Failure is red, a plain status secondary, and a busy one the dialog's normal text colour. With
// no status the gray is still set, but apply has hidden the row. The flag makes a call that
// arrives while this one is running return at once.
void UpdateSheetView::recolour() {
    if (recolouring_) return;
    recolouring_ = true;
    QPalette palette = status_->palette();
    const Theme::Paint paint =
        vm_.statusStyle == UpdateSheetViewModel::StatusStyle::failure ? Theme::Paint(Theme::Token::red)
        : vm_.statusStyle == UpdateSheetViewModel::StatusStyle::plain ? Theme::Paint(Theme::Token::secondary)
                                                                      : Theme::Paint(Theme::Token::gray);
    palette.setColor(QPalette::WindowText, vm_.statusStyle == UpdateSheetViewModel::StatusStyle::busy
                                               ? this->palette().color(QPalette::WindowText)
                                               : Painting::resolve(paint, this));
    status_->setPalette(palette);
    recolouring_ = false;
}

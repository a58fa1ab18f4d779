/*
 * Draws the lines of the resource tables: the column headings, a resource row and a container
 * group's header, all on one shared grid. Each line has a name part that takes the spare width and
 * fixed columns registered through setCells(), which must come in the same order everywhere to
 * line up. apply() stores a copy of the model and fills the widgets; button and menu handlers read
 * that copy when clicked and pass it to optional callbacks. Selecting works the same way: a press
 * only reports the line's id, and the mark appears when setSelected() is called.
 */
#include "Screens/Environments/ResourceRowView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/CoresPopover.h"
#include "Kit/Widgets/HoverPopover.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

namespace Columns = ResourceColumns;

QLabel* figure(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps QLabel from reading a value that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton* linkButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0; text-align: left; border: none; }"));
    // The style sheet sets no colour, so the text takes ButtonText from the palette, which is set
    // to the palette's link colour here.
    QPalette link = button->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    button->setPalette(link);
    return button;
}

QPushButton* smallButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFont(Typography::callout());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The seven columns of the grid; the first takes what is left.
QHBoxLayout* gridRow(QWidget* line, int vertical) {
    // Shares its spacing with the grid, so headings and rows stay aligned. Only the vertical
    // margin differs between them.
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, vertical, 0, vertical);
    row->setSpacing(Columns::grid.spacing);
    return row;
}

QFrame* rowLine(QWidget* parent, double opacity) {
    QFrame* line = divider(parent);
    line->setFixedHeight(1);
    // The opacity becomes an alpha from 0 to 255: 0.6 gives 153. At full opacity the divider keeps
    // its own colour.
    if (opacity < 1) line->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, %1);").arg(int(opacity * 255)));
    return line;
}

} // namespace

// Makes the headings in the order in which the rows add their cells: name, kind, memory, CPU,
// running, started by, and the button column.
ResourceHeaderView::ResourceHeaderView(const QString& kindTitle, QWidget* parent)
    : GridLine(Columns::grid, Columns::nameLeast, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QWidget(this);
    auto* row = gridRow(line, 6);
    std::vector<QWidget*> cells;
    auto heading = [&](const QString& text, Qt::Alignment alignment, bool name = false) {
        auto* label = new SecondaryLabel(text, Typography::caption(), line);
        label->setAlignment(alignment | Qt::AlignVCenter);
        // The name heading ignores its text width and takes the stretch. It is left out of cells,
        // since only the other columns are sized through setCells().
        if (name) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        else cells.push_back(label);
        row->addWidget(label, name ? 1 : 0);
    };
    heading(QStringLiteral("Name"), Qt::AlignLeft, true);
    heading(kindTitle, Qt::AlignLeft);
    heading(QStringLiteral("Memory"), Qt::AlignRight);
    heading(QStringLiteral("CPU"), Qt::AlignRight);
    heading(QStringLiteral("Running"), Qt::AlignRight);
    heading(QStringLiteral("Started by"), Qt::AlignLeft);
    // An empty heading stands above the button column, so the heading line has as many cells as a
    // row.
    heading(QString(), Qt::AlignHCenter);
    column->addWidget(line);
    column->addWidget(rowLine(this, 1));
    setCells(std::move(cells));
}

// Shows who started a resource: an optional assistant badge, a pill for the kind of link, and the
// session as a link button that opens it.
WhoCellView::WhoCellView(std::function<void(const std::string&)> showSession, QWidget* parent)
    : QWidget(parent), showSession_(std::move(showSession)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    badge_ = new AssistantBadge({}, this);
    row->addWidget(badge_);
    pill_ = new Pill({}, this);
    row->addWidget(pill_);
    session_ = linkButton(this);
    session_->setFont(Typography::callout());
    // The button's width comes from the layout and not from its text. Otherwise a long session
    // name would push the column wider instead of being cut.
    session_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(session_, 1);
    row->addStretch(0); // keeps the pill at the leading edge when there is no session
    connect(session_, &QPushButton::clicked, this, [this] {
        // Reads the session from model_ at the time of the click, so the handler is connected once
        // and still follows later apply() calls.
        if (model_.sessionId && showSession_) showSession_(*model_.sessionId);
    });
}

// Stores the model before anything else, because elide() at the end works from model_.
void WhoCellView::apply(const WhoCellViewModel& model) {
    model_ = model;
    badge_->setVisible(model.assistant.has_value());
    if (model.assistant) badge_->setStyle(*model.assistant);
    pill_->setStyle(model.pill);
    session_->setVisible(model.sessionId.has_value());
    session_->setToolTip(model.sessionHelp);
    // The accessible name holds the whole session text, as the visible one may be cut short.
    session_->setAccessibleName(model.sessionText);
    elide();
}

// The room for the text changes with the width, so it is cut again after each resize.
void WhoCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

// Always starts from the full text in the model, not from what the button shows, so letters come
// back when the cell grows.
void WhoCellView::elide() {
    session_->setText(session_->fontMetrics().elidedText(model_.sessionText, Qt::ElideRight, session_->width()));
}

// Shows the CPU share above a smaller line about cores, with a popover on hover. The popover's
// callback reads figure_ when it is asked, so it follows each apply() without being set up again.
CpuFigureView::CpuFigureView(CoreLoadSource loads, QWidget* parent) : QWidget(parent), loads_(std::move(loads)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    share_ = figure(this);
    column->addWidget(share_);
    cores_ = new SecondaryLabel(QString(), Typography::system(10), this);
    cores_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(cores_);
    // Without mouse tracking a widget gets move events only while a button is held down.
    setMouseTracking(true);
    hover_ = new HoverPopover(this, [this](QPoint) -> std::optional<HoverPopover::Spot> {
        // The spot covers the whole cell, so both lines of text lead to the same popover.
        return coresSpot(QStringLiteral("cpu"), rect(), figure_.popover, loads_);
    });
}

void CpuFigureView::apply(const CpuFigure& figure) {
    figure_ = figure;
    share_->setText(figure.share);
    // The second line is hidden when there is no core text, leaving the share alone in the cell.
    cores_->setVisible(figure.cores.has_value());
    cores_->setText(figure.cores.value_or(QString()));
}

QString CpuFigureView::share() const { return share_->text(); }

// Adds the cells that resource rows and group headers have in common, after the caller has added
// its name and kind cells. The caller connects the button, since a row stops one item and a group
// stops all of its containers.
FigureCells FigureCells::add(QHBoxLayout* row, QWidget* line, const SelectableLine::Actions& actions) {
    FigureCells cells;
    cells.memory = figure(line);
    row->addWidget(cells.memory);
    cells.cpu = new CpuFigureView(actions.coreLoads, line);
    row->addWidget(cells.cpu);
    cells.running = figure(line);
    row->addWidget(cells.running);
    cells.who = new WhoCellView(actions.showSession, line);
    row->addWidget(cells.who);
    cells.buttonCell = new QWidget(line);
    auto* buttonRow = new QHBoxLayout(cells.buttonCell);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // The stretch in front pushes the button to the trailing edge, whatever the width of its text.
    buttonRow->addStretch(1);
    cells.button = smallButton(cells.buttonCell);
    buttonRow->addWidget(cells.button);
    row->addWidget(cells.buttonCell);
    return cells;
}

// The order has to match the headings in ResourceHeaderView. The kind cell comes from the caller:
// tag and detail in a row, the container count in a group header.
std::vector<QWidget*> FigureCells::columns(QWidget* kind) const {
    return {kind, memory, cpu, running, who, buttonCell};
}

void FigureCells::apply(const QString& memoryText, const CpuFigure& cpuFigure, const QString& runningText,
                        const WhoCellViewModel& whoModel) {
    memory->setText(memoryText);
    cpu->apply(cpuFigure);
    running->setText(runningText);
    who->apply(whoModel);
}

// Sets up what every selectable line shares: line_, which subclasses fill with their cells, and a
// faint divider below it. The fixed vertical policy keeps lines from stretching when the table has
// spare height.
SelectableLine::SelectableLine(QString id, const Actions& actions, QWidget* parent)
    : GridLine(Columns::grid, Columns::nameLeast, parent), actions_(actions), id_(std::move(id)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    line_ = new QWidget(this);
    column_->addWidget(line_);
    column_->addWidget(rowLine(this, 0.6));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SelectableLine::setSelected(bool selected) {
    // A selection change reaches every line on the page, so lines whose state stays the same
    // return without a repaint.
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

// Any mouse button selects the line, so a right press marks it as well as asking for its menu. The
// mark itself comes back through setSelected().
void SelectableLine::mousePressEvent(QMouseEvent* event) {
    if (actions_.select) actions_.select(id_);
    GridLine::mousePressEvent(event);
}

void SelectableLine::paintEvent(QPaintEvent*) {
    std::optional<QColor> fill;
    // The selection wins over the line's own background, so a selected group header shows the
    // highlight and not its tint. With neither, nothing is painted.
    if (selected_) {
        QColor highlight = palette().color(QPalette::Highlight);
        // The highlight is mostly transparent, which keeps the normal text colours readable on top
        // of it.
        highlight.setAlphaF(0.18f);
        fill = highlight;
    } else if (auto paint = background()) {
        fill = Painting::resolve(*paint, this);
    }
    if (!fill) return;
    QPainter painter(this);
    painter.fillRect(rect(), *fill);
}

// Builds all the parts a row may need once; apply() then shows, hides and fills them, so a row can
// be reused for a changed model.
ResourceRowView::ResourceRowView(QString id, const Actions& actions, QWidget* parent)
    : SelectableLine(std::move(id), actions, parent) {
    auto* row = gridRow(line_, 8);

    auto* nameBlock = new QHBoxLayout;
    nameBlock->setSpacing(0);
    indent_ = new QWidget(line_);
    // The indent is a spacer inside the name cell, so indenting a grouped container takes room
    // from its name and leaves the other columns in line.
    indent_->setFixedWidth(0);
    nameBlock->addWidget(indent_);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    name_ = new FittedText(QString(), Typography::body(), std::nullopt, 1.0, line_);
    // The name must not ask for its full width, or a long one would upset the grid.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    names->addWidget(name_);
    hookText_ = new SecondaryLabel(QString(), Typography::caption(), line_);
    names->addWidget(hookText_);
    hook_ = linkButton(line_);
    hook_->setFont(Typography::caption());
    names->addWidget(hook_, 0, Qt::AlignLeft);
    ports_ = new SecondaryLabel(QString(), Typography::caption(), line_);
    names->addWidget(ports_);
    nameBlock->addLayout(names, 1);
    row->addLayout(nameBlock, 1);

    auto* kind = new QWidget(line_);
    auto* kindRow = new QHBoxLayout(kind);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->setSpacing(6);
    tag_ = new Pill({}, kind);
    kindRow->addWidget(tag_);
    detail_ = new MiddleElidedLabel(Typography::callout(), kind);
    kindRow->addWidget(detail_, 1);
    row->addWidget(kind);
    cells_ = FigureCells::add(row, line_, actions_);
    setCells(cells_.columns(kind));

    connect(cells_.button, &QPushButton::clicked, this, [this] {
        // Passes a list of one item and no title, while a group header passes all its containers
        // with a title of its own.
        if (actions_.stop) actions_.stop({model_.item}, std::nullopt);
    });
    connect(hook_, &QPushButton::clicked, this, [this] {
        // Needs a folder to act on; without one the click does nothing. The last argument is false
        // here and true for the menu entry that stops reporting.
        if (model_.devHook && model_.devHook->folder && actions_.containerHook)
            actions_.containerHook(*model_.devHook->folder, model_.devHook->realFolder, model_.item.resource.name,
                                   false);
    });
}

// Fills the row from the model and skips the work when nothing changed.
void ResourceRowView::apply(const ResourceRowViewModel& model) {
    // A new row holds a default model with an empty id. Checking the id makes the first call go
    // through even if the model equals that default, so the widgets always get their first values.
    if (model == model_ && !model_.item.resource.id.empty()) return;
    model_ = model;
    indent_->setFixedWidth(model.indent);
    name_->setText(model.name);
    name_->setToolTip(model.name);
    QFont font = Typography::body();
    if (model.semibold) font.setWeight(QFont::DemiBold);
    name_->setTextFont(font);
    // An offer shows the link button, any other kind shows plain text. A failed offer shows both:
    // the failure as text, with the button below it to try again.
    const bool offer = model.devHook && model.devHook->kind == DevHookLineViewModel::Kind::offer;
    const bool failed = model.devHook && !model.devHook->failure.isEmpty();
    hookText_->setVisible(model.devHook && (!offer || failed));
    hook_->setVisible(offer);
    if (model.devHook) {
        hookText_->setText(failed ? model.devHook->failure : model.devHook->text);
        hookText_->setToolTip(failed ? model.devHook->failureHelp : model.devHook->help);
        hook_->setText(model.devHook->text);
        hook_->setToolTip(model.devHook->help);
    }
    ports_->setVisible(model.ports.has_value());
    ports_->setText(model.ports.value_or(QString()));
    tag_->setVisible(model.tag.has_value());
    // A hidden tag keeps its last style, which is replaced before it is shown again.
    if (model.tag) tag_->setStyle({*model.tag, Theme::Token::secondary, std::nullopt, false});
    tag_->setToolTip(model.tagHelp);
    detail_->setFullText(model.detail);
    cells_.apply(model.memory, model.cpu, model.running, model.who);
    cells_.button->setText(model.button);
    cells_.button->setEnabled(model.canStop);
}

// Builds the menu anew from the current model on each call. The row owns it, and it may be empty
// when the model offers no entry.
QMenu* ResourceRowView::contextMenu() {
    // The previous menu is removed first, so menus do not pile up on the row.
    delete menu_;
    menu_ = new QMenu(this);
    if (model_.showSession) {
        // The entries capture copies of their values, because apply() may replace model_ while the
        // menu is open.
        const std::string id = *model_.showSession;
        menu_->addAction(ResourceRows::showSessionText, this, [this, id] {
            if (actions_.showSession) actions_.showSession(id);
        });
    }
    if (model_.copyCommand) {
        const QString command = *model_.copyCommand;
        menu_->addAction(ResourceRows::copyCommandText, this,
                         [command] { QApplication::clipboard()->setText(command, QClipboard::Clipboard); });
    }
    if (model_.stopReportingFolder) {
        const std::string folder = *model_.stopReportingFolder;
        // The real folder comes from the hook line when there is one; otherwise none is passed.
        const std::optional<std::string> realFolder = model_.devHook ? model_.devHook->realFolder : std::nullopt;
        const std::string name = model_.item.resource.name;
        menu_->addAction(ResourceRows::stopReportingText, this, [this, folder, realFolder, name] {
            if (actions_.containerHook) actions_.containerHook(folder, realFolder, name, true);
        });
    }
    return menu_;
}

void ResourceRowView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu();
    // popup() returns at once, so the menu has to outlive this call, which is why it is kept in
    // menu_. An empty menu is not opened.
    if (!menu->isEmpty()) menu->popup(event->globalPos());
}

// The header line of a container group: a fold button in place of the name, the container count in
// the kind column, and totals in the figure cells.
ContainerGroupView::ContainerGroupView(QString id, const Actions& actions, std::function<void(const QString&)> toggle,
                                       QWidget* parent)
    : SelectableLine(std::move(id), actions, parent), onToggle_(std::move(toggle)) {
    auto* row = gridRow(line_, 8);
    toggle_ = new QPushButton(line_);
    toggle_->setFlat(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setFont(Typography::system(13, QFont::DemiBold));
    toggle_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"));
    // A long group key is cut at the column's edge instead of widening the line.
    toggle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(toggle_, 1);
    count_ = new SecondaryLabel(QString(), Typography::callout(), line_);
    row->addWidget(count_);
    cells_ = FigureCells::add(row, line_, actions_);
    setCells(cells_.columns(count_));
    cells_.button->setText(QStringLiteral("Stop all"));

    connect(toggle_, &QPushButton::clicked, this, [this] {
        // Only reports the key. The chevron turns when a model with the new folded state is
        // applied.
        if (onToggle_) onToggle_(model_.key);
    });
    connect(cells_.button, &QPushButton::clicked, this, [this] {
        // Stops the group's full list from the model, so containers are included even while the
        // group is folded.
        if (actions_.stop) actions_.stop(model_.items, model_.stopTitle);
    });
}

void ContainerGroupView::apply(const ContainerGroupViewModel& model) {
    // Compared before model_ is overwritten. The empty icon marks the first call, when the folded
    // state may equal the default and the chevron would otherwise never be drawn.
    const bool foldChanged = model.folded != model_.folded || toggle_->icon().isNull();
    model_ = model;
    if (foldChanged) {
        QPixmap chevron = Painting::symbol(QStringLiteral("chevron-right"),
                                           Painting::resolve(Theme::Token::secondary, this), 11, this);
        // The symbol points right for a folded group; turned by 90 degrees clockwise it points
        // down for an open one.
        if (!model.folded) chevron = chevron.transformed(QTransform().rotate(90));
        toggle_->setIcon(QIcon(chevron));
    }
    toggle_->setText(QStringLiteral(" ") + model.key);
    // Names what a click will do, so a folded group reads "Open" and an open one "Fold", followed
    // by its key.
    toggle_->setAccessibleName((model.folded ? QStringLiteral("Open ") : QStringLiteral("Fold ")) + model.key);
    count_->setText(model.count);
    cells_.apply(model.memory, model.cpu, model.running, model.who);
}

// A faint tint sets group headers apart from the rows; paintEvent() uses it only while the line is
// not selected.
std::optional<Theme::Paint> ContainerGroupView::background() const {
    return Theme::Paint(Theme::Token::secondary, 0.05);
}

#include "Screens/Settings/SettingsTabBar.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int spacing = 4;
constexpr int margin = 8; // above and below the cells
constexpr int symbolSize = 18;
constexpr int symbolFrame = 22;
constexpr int doneInset = 14;

} // namespace

SettingsTabBar::SettingsTabBar(std::function<void(const std::string&)> chosen, std::function<void()> done,
                               QWidget* parent)
    : QWidget(parent), chosen_(std::move(chosen)) {
    setObjectName(QStringLiteral("settingsTabBar"));
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setDefault(true);
    done_->setAutoDefault(true);
    connect(done_, &QPushButton::clicked, this, std::move(done));
    setFixedHeight(sizeHint().height());
}

QSize SettingsTabBar::sizeHint() const { return {5 * cellWidth + 4 * spacing, cellHeight + 2 * margin}; }

void SettingsTabBar::apply(const std::vector<SettingsViewModel::Tab>& tabs) {
    tabs_ = tabs;
    for (const auto& tab : tabs_)
        if (tab.selected) setAccessibleDescription(tab.title);
    update();
}

QRect SettingsTabBar::cell(int index) const {
    const int count = static_cast<int>(tabs_.size());
    const int total = count * cellWidth + std::max(0, count - 1) * spacing;
    const int left = (width() - total) / 2;
    return {left + index * (cellWidth + spacing), margin, cellWidth, cellHeight};
}

void SettingsTabBar::resizeEvent(QResizeEvent*) {
    const QSize button = done_->sizeHint();
    done_->setGeometry(width() - doneInset - button.width(), (height() - button.height()) / 2, button.width(),
                       button.height());
}

void SettingsTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
        const auto& tab = tabs_[static_cast<size_t>(i)];
        const QRect box = cell(i);
        QColor ink = Painting::resolve(tab.selected ? Theme::Token::selectedTab : Theme::Token::secondary, this);
        if (tab.selected) {
            QColor fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.10);
            painter.fillPath(Painting::rounded(box, 8), fill);
        }
        const QFont font = Typography::system(11, tab.selected ? QFont::DemiBold : QFont::Normal);
        const int titleHeight = QFontMetrics(font).height();
        const int top = box.top() + (box.height() - symbolFrame - 3 - titleHeight) / 2;
        const QPixmap symbol = Painting::symbol(tab.icon, ink, symbolSize, this);
        painter.drawPixmap(box.left() + (box.width() - symbolSize) / 2, top + (symbolFrame - symbolSize) / 2, symbol);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(box.left(), top + symbolFrame + 3, box.width(), titleHeight), Qt::AlignCenter,
                         tab.title);
    }
}

void SettingsTabBar::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i)
        if (cell(i).contains(event->position().toPoint())) {
            chosen_(tabs_[static_cast<size_t>(i)].id);
            return;
        }
    QWidget::mousePressEvent(event);
}

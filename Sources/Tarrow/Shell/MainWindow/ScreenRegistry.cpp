#include "Shell/MainWindow/ScreenRegistry.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>

void ScreenRegistry::add(Navigation::Screen screen, Factory factory) { factories_[screen] = std::move(factory); }

bool ScreenRegistry::has(Navigation::Screen screen) const { return factories_.count(screen) > 0; }

QWidget* ScreenRegistry::make(Navigation::Screen screen) const {
    auto found = factories_.find(screen);
    if (found != factories_.end() && found->second) return found->second();
    return placeholderScreen(Navigation::title(screen));
}

QWidget* placeholderScreen(const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderScreen"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(6);
    auto* heading = new QLabel(title, page);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Typography::system(22, QFont::Bold));
    column->addWidget(heading);
    column->addWidget(new SecondaryLabel(QStringLiteral("This screen is not built yet."), Typography::body(), page));
    column->addStretch();
    return page;
}

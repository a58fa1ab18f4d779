/*
 * Appends two fixed-width columns to a row and returns pointers to their contents for the caller
 * to fill: the size starts empty and the pill at `keep`.
 */
#include "Screens/Storage/Common/SizeAndLevel.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>

SizeAndLevel addSizeAndLevel(QHBoxLayout* row, QWidget* parent, int sizeWidth, int pillWidth) {
    auto* size = new SecondaryLabel(QString(), Typography::body(), parent);
    size->setFixedWidth(sizeWidth);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(size);
    auto* pillFrame = new QWidget(parent);
    pillFrame->setFixedWidth(pillWidth);
    auto* pillLayout = new QHBoxLayout(pillFrame);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    // Takes up the slot's spare width before the pill, which pushes the pill to the trailing edge.
    pillLayout->addStretch();
    auto* pill = new LevelPill(ZovazozErar::Level::keep, pillFrame);
    pillLayout->addWidget(pill);
    row->addWidget(pillFrame);
    return {size, pill};
}

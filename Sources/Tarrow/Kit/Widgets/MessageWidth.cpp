/*
 * Lays the informative text out in a scratch document and makes its unwrapped width, up to a
 * limit, the label's minimum.
 */
#include "Kit/Widgets/MessageWidth.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace MessageWidth {

void fitToMessage(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label) return;
    QTextDocument text;
    text.setDefaultFont(label->font());
    text.setDocumentMargin(0);
    if (Qt::mightBeRichText(label->text())) text.setHtml(label->text());
    else text.setPlainText(label->text());
    // An ideal width of 310.2 gives 311 + 2 = 313; one of 700 stops at 460.
    label->setMinimumWidth(std::min(static_cast<int>(std::ceil(text.idealWidth())) + 2, measure));
}

} // namespace MessageWidth

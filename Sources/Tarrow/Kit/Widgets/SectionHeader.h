#pragma once
// The title block at the top of a main-window screen: the title, an optional BETA tag, and a
// subtitle line under it. (The storage screens' rescan progress and assistant picker are
// not part of it yet.)

#include <QWidget>

class QLabel;

class SectionHeader : public QWidget {
public:
    SectionHeader(const QString& title, bool beta, const QString& subtitle, QWidget* parent = nullptr);
    void setSubtitle(const QString& subtitle);

private:
    QLabel* subtitle_;
};

#pragma once
// A row of segments of which one is chosen, as one control of a fixed width: a click or the
// arrow keys choose a segment, which is reported by its position.

#include <QStringList>
#include <QWidget>

class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    SegmentedPicker(QStringList titles, int width, QWidget* parent = nullptr);
    // Shows a segment as chosen without reporting it; -1 shows none chosen.
    void setIndex(int index);
    int index() const { return index_; }
    const QStringList& titles() const { return titles_; }
    // As the user choosing a segment.
    void choose(int index);

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList titles_;
    int index_ = 0;
};

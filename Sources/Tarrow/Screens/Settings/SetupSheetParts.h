#pragma once
// The setup sheet's own small views: a numbered step heading, a with/without column, the box
// that shows what the hook writes, a line of coloured text, a step's done label and the
// accent-filled button of a step.

#include "Screens/Settings/SetupSheetViewModel.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QVBoxLayout;

// The step's badge (its number, or a tick once done) beside its title.
class StepTitleView : public QWidget {
public:
    explicit StepTitleView(QWidget* parent = nullptr);
    void apply(const SetupSheetViewModel::StepTitle& vm);

private:
    class Badge;
    Badge* badge_;
    QLabel* title_;
};

// A column of ticked or dashed lines under a coloured title, on a faint tinted box.
class CompareView : public QWidget {
public:
    explicit CompareView(QWidget* parent = nullptr);
    void apply(const SetupSheetViewModel::Compare& vm);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    SetupSheetViewModel::Compare vm_;
    QVBoxLayout* lines_;
    std::vector<QLabel*> marks_;
    QLabel* title_;
};

// Monospaced, selectable text on a faint box, wrapped to the width it is given.
class PreviewBox : public QWidget {
public:
    explicit PreviewBox(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* label_;
};

// Wrapped text in a colour of the palette; none: the secondary text colour.
class ToneLabel : public QLabel {
public:
    ToneLabel(const QFont& font, QWidget* parent = nullptr);
    void apply(const SetupSheetViewModel::Line& line);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    std::optional<Theme::Paint> color_;
    bool recolouring_ = false;
};

// The accent-coloured "Added" or "Installed" with its filled tick.
class DoneLabel : public QWidget {
public:
    explicit DoneLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_->text(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    QLabel* icon_;
    QLabel* text_;
    bool recolouring_ = false;
};

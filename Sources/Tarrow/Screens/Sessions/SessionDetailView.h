#pragma once
// One session's detail page: a header with its title, pills, description and buttons, a row
// of figures, its timeline (with the "Show" filter when offered) on the left and its cards on
// the right. The open Claude detail, the closed one and the Codex detail are all this page
// with different parts filled in. A page too narrow for the timeline beside the cards puts
// the cards under it, in two columns, and the page scrolls.

#include "Screens/Sessions/SessionsViewModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class CardColumns;
class FittedText;
class MiddleElidedLabel;
class MiniStat;
class QBoxLayout;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class TimelineList;

struct DetailHeader {
    QString title;
    std::vector<PillStyle> pills;
    std::optional<BadgeStyle> badge;
    QString subtitle;
    std::optional<QString> openText; // none: no open button
    bool openEnabled = true;
    std::optional<QString> stopText; // none: no stop button
};

class SessionDetailView : public QWidget {
public:
    struct Actions {
        std::function<void()> open;
        std::function<void()> stop;
        std::function<void(TimelineFilter)> chooseFilter; // none: no "Show" picker
    };
    explicit SessionDetailView(Actions actions, QWidget* parent = nullptr);

    void setHeader(const DetailHeader& header);
    void setFigures(const std::vector<MiniStatViewModel>& figures); // none: no figure row
    void setFilter(TimelineFilter filter);
    void setTimeline(const std::vector<TimelineRow>& rows);
    void setTimelineNote(const std::optional<QString>& note);
    // Replaces the cards of the right-hand column; the page owns them.
    void setPanels(const std::vector<QWidget*>& panels);

    TimelineList* timeline() const { return timeline_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* stopButton() const { return stop_; }
    // Whether the cards lie under the timeline rather than beside it.
    bool cardsUnderTimeline() const { return stacked_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void placeFigures();
    int figuresPerRow() const;
    void pageChanged();

    Actions actions_;
    QScrollArea* page_;
    FittedText* title_;
    QHBoxLayout* pills_;
    MiddleElidedLabel* subtitle_;
    QPushButton* open_;
    QPushButton* stop_;
    QWidget* figuresRow_;
    QGridLayout* figures_;
    std::vector<MiniStat*> figureTiles_;
    QComboBox* filter_ = nullptr;
    QBoxLayout* body_;
    QWidget* timelineColumn_;
    TimelineList* timeline_;
    QLabel* note_;
    QScrollArea* cardScroll_;
    CardColumns* cards_;
    bool stacked_ = false;
    int figuresPerRow_ = 0;
};

// The centred title and description shown when there is nothing to detail.
class EmptyDetailView : public QWidget {
public:
    explicit EmptyDetailView(QWidget* parent = nullptr);
    void setText(const EmptyDetailViewModel& model);

private:
    QLabel* title_;
    QLabel* description_;
};

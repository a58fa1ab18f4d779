#pragma once
// Level pills that open a popover when clicked: `ItemPill` turns an item row's pill into a
// quick check of the item; `LevelInfoPill` is a pill that explains its level. A second click,
// or a click anywhere else, closes the popover.

#include "Storage/ItemChecks.h"
#include "Screens/Storage/Common/ItemPillViewModel.h"

#include "Kit/Widgets/LevelViews.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QFrame;

// Makes `pill` open a popover of `width` points with what `content` builds into it. A member
// of the pill or of what holds it, so it has no parent of its own.
class PillPopover : public QObject {
public:
    using Content = std::function<void(QWidget* popup)>;
    // `opening` runs each time the popover opens, before its content is built.
    PillPopover(QWidget* pill, int width, Content content, std::function<void()> opening = {});
    ~PillPopover() override;
    void toggle();
    bool shown() const;
    QWidget* popup() const;
    // Builds the open popover's content again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fit();

    QWidget* pill_;
    int width_;
    Content content_;
    std::function<void()> opening_;
    QPointer<QFrame> popup_;
    QWidget* inside_ = nullptr;
};

class ItemPill : public QObject {
public:
    struct Actions {
        // Checks the item; the report comes back to `receiver`.
        std::function<void(QObject* receiver, std::function<void(ZovazozErar::CheckReport)> done)> check;
        std::function<void()> openFullCheck;
        std::function<void()> showInFiles;
        std::function<void()> showInFileManager;
    };

    ItemPill(LevelPill* pill, Actions actions);
    void setItem(const QString& title, ZovazozErar::Level level, bool hasFiles, bool hasPath);
    // Opens or closes the popover; each opening checks the item again.
    void toggle();
    bool shown() const { return popover_.shown(); }
    QWidget* popup() const { return popover_.popup(); }
    const ItemPillViewModel& viewModel() const { return vm_; }

private:
    void fill(QWidget* popup);
    void check();

    LevelPill* pill_;
    Actions actions_;
    QString title_;
    ZovazozErar::Level level_ = ZovazozErar::Level::keep;
    bool hasFiles_ = false;
    bool hasPath_ = false;
    std::optional<ZovazozErar::CheckReport> report_; // the last finished check, kept between openings
    ItemPillViewModel vm_;
    PillPopover popover_;
};

// The level help as a popover's content.
void fillLevelHelp(QWidget* popup);

class LevelInfoPill : public LevelPill {
public:
    explicit LevelInfoPill(ZovazozErar::Level level, QWidget* parent = nullptr);
    void toggle() { popover_.toggle(); }
    bool shown() const { return popover_.shown(); }

private:
    PillPopover popover_;
};

#pragma once
// The main window's left column: the product's header, the list of sections with their
// counts, and below it the status cards and the Settings row. Header and footer stay in
// place while the list scrolls. The sidebar keeps no selection of its own: it shows the one
// it is given and reports the row the user picks.

#include "Shell/MainWindow/NavigationViewModel.h"
#include "Shell/MainWindow/SidebarCardsViewModel.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class MonitoringCard;
class UpdateCard;
class MemoryCard;

class Sidebar : public QWidget {
    Q_OBJECT

public:
    explicit Sidebar(QWidget* parent = nullptr);

    void apply(const NavigationViewModel& navigation);
    void applyCards(const MonitoringCardViewModel& monitoring, const MemoryCardViewModel& memory);
    void applyUpdateCard(const UpdateCardViewModel& update);
    UpdateCard* updateCard() const { return update_; }

    // The rows as shown, for tests: "app:activity", "storage:files"; headers as "#Claude".
    QStringList rowKeys() const;
    QString selectedKey() const;
    int badge(const QString& key) const;
    // As a click on the row with this key.
    void choose(const QString& key);

signals:
    void chosen(const NavItem& item);
    void monitoringClicked();
    void updateClicked();
    void settingsClicked();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void recolour();
    // The list shows every section; the memory card, which the System screen repeats, gives
    // way when a short window leaves too little room for both.
    void fitCards();
    void rebuild(const NavigationViewModel& navigation);
    QListWidgetItem* itemOf(const QString& key) const;
    void userPicked(QListWidgetItem* item);

    QListWidget* list_;
    UpdateCard* update_;
    MonitoringCard* monitoring_;
    MemoryCard* memory_;
    QPushButton* settings_;
    std::vector<NavItem> items_; // by row; headers hold no item
    bool applying_ = false;
};

#pragma once
// The clean-up history screen (see HistoryViewModel), updated in place (rows keyed by record
// id): the header with the week's figures, one row per clean-up with its undo, and the note.

#include "Screens/Storage/Cleanup/HistoryViewModel.h"

#include "Kit/StorageHeader.h"
#include "Kit/Widgets/KeyedRows.h"

#include <QScrollArea>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class SectionHeader;

class HistoryView : public QScrollArea {
public:
    struct Actions {
        std::function<void(const QString& id)> undo;
        std::function<void(AssistantFilter)> pickAssistant;
    };

    explicit HistoryView(Actions actions, QWidget* parent = nullptr);
    ~HistoryView() override;
    void apply(const HistoryViewModel& vm);
    void applyHeader(const StorageHeaderParts& parts);

    // For tests.
    SectionHeader* header() const { return header_; }
    // The row's trailing control: its text, and its button when it has one.
    QString trailing(const QString& id) const;
    QPushButton* trailingButton(const QString& id) const;
    QString detail(const QString& id) const;

private:
    class Row;

    Actions actions_;
    SectionHeader* header_;
    std::unique_ptr<KeyedRows<Row>> rows_;
    QLabel* note_;
};

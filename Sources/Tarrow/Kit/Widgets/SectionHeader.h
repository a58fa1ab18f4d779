#pragma once
// The title block at the top of a main-window screen: the title, an optional BETA tag, and a
// subtitle line under it. A storage screen's header also carries the rescan progress and the
// assistant picker (`setStorageParts`); the other screens never show them.

#include "Kit/StorageHeader.h"

#include <QWidget>

#include <functional>

class QLabel;
class SegmentedPicker;
class Spinner;

class SectionHeader : public QWidget {
public:
    SectionHeader(const QString& title, bool beta, const QString& subtitle, QWidget* parent = nullptr);
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    void setStorageParts(const StorageHeaderParts& parts);
    // Called when the user picks whose storage to show.
    std::function<void(AssistantFilter)> onAssistantPicked;

    // For tests and screenshots.
    QString rescanText() const;
    SegmentedPicker* picker() const { return picker_; }

private:
    QLabel* subtitle_;
    Spinner* spinner_;
    QLabel* rescan_;
    SegmentedPicker* picker_;
};

#pragma once
// The grouped form the settings tabs are laid out in: sections of rows on a card, each with a
// header above and a footer below, on a page that scrolls. The rows' controls take their state
// from the view models' pickers and toggles without reporting it back as the user's choice.

#include "Screens/Settings/SettingsChoices.h"

#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Kit/Widgets/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include <functional>

class QVBoxLayout;

// One section: the header, the card with its rows, the footer.
class SettingsSection : public QWidget {
public:
    SettingsSection(const QString& header, QWidget* parent);
    // A header other than plain text (a title with a tag).
    void setHeaderWidget(QWidget* header);
    // A row of the card: `label` on the leading side when given, `control` on the trailing one.
    // Returns the row, which can be hidden.
    QWidget* addRow(const QString& label, QWidget* control);
    // A row that is one widget across the card.
    QWidget* addWide(QWidget* widget);
    void setFooter(const QString& footer);
    // A further text under the footer.
    QLabel* addFooterText(const QString& text);

private:
    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    QWidget* card_;
    QVBoxLayout* rows_;
    QLabel* footer_;
};

class SettingsForm : public QScrollArea {
public:
    explicit SettingsForm(QWidget* parent = nullptr);
    SettingsSection* addSection(const QString& header = {});
    // A section of a kind of its own, placed next.
    void addSection(SettingsSection* section);
    // Ends the page: the sections stay at the top.
    void finish();

private:
    QVBoxLayout* page_;
};

// The value of a labelled row, in the secondary colour on the trailing side: on one line while
// it fits a good share of the row, wrapped beyond that.
class ValueLabel : public SecondaryLabel {
public:
    explicit ValueLabel(QWidget* parent);
    void setValue(const QString& text);
};

// An on/off setting.
class ToggleRow : public QCheckBox {
public:
    ToggleRow(std::function<void(bool)> changed, QWidget* parent);
    void apply(const Toggle& toggle);
};

// A pop-up picker; a stored value in no list shows no option.
template <typename T>
class PickerBox : public QComboBox {
public:
    PickerBox(std::function<void(T)> picked, QWidget* parent) : QComboBox(parent) {
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(this, &QComboBox::activated, this, [this, picked = std::move(picked)](int index) {
            if (index >= 0 && index < static_cast<int>(values_.size())) picked(values_[index]);
        });
    }
    void apply(const Picker<T>& picker) {
        const QSignalBlocker quiet(this);
        values_.clear();
        QStringList labels;
        for (const auto& [value, label] : picker.options) {
            values_.push_back(value);
            labels << label;
        }
        if (labels != items()) {
            clear();
            addItems(labels);
        }
        setCurrentIndex(picker.selected);
        setEnabled(picker.enabled);
        setAccessibleName(picker.label);
    }

private:
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < count(); ++i) out << itemText(i);
        return out;
    }
    std::vector<T> values_;
};

// The choices side by side as the kit's segmented picker, reporting the chosen value.
template <typename T>
class SegmentedChoice : public SegmentedPicker {
public:
    SegmentedChoice(const Picker<T>& picker, std::function<void(T)> picked, QWidget* parent)
        : SegmentedPicker(titlesOf(picker), segmentWidth * static_cast<int>(picker.options.size()), parent) {
        for (const auto& option : picker.options) values_.push_back(option.first);
        setAccessibleName(picker.label);
        connect(this, &SegmentedPicker::chosen, this,
                [this, picked = std::move(picked)](int index) { picked(values_[static_cast<size_t>(index)]); });
        apply(picker);
    }
    void apply(const Picker<T>& picker) {
        setIndex(picker.selected);
        setEnabled(picker.enabled);
    }

private:
    static QStringList titlesOf(const Picker<T>& picker) {
        const std::vector<QString> labels = picker.labels();
        return QStringList(labels.begin(), labels.end());
    }
    static constexpr int segmentWidth = 84;
    std::vector<T> values_;
};

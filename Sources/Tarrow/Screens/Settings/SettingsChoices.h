#pragma once
// The controls of the settings tabs as their view models give them: a picker over a fixed
// list of options and an on/off toggle. A stored value that is in no list selects no option
// and stays in force until the user picks one.

#include <QString>

#include <utility>
#include <vector>

template <typename T>
struct Picker {
    QString label;
    std::vector<std::pair<T, QString>> options; // value and label, in the order shown
    int selected = -1;                          // -1: the stored value is none of the options
    bool enabled = true;

    Picker(QString label, std::vector<std::pair<T, QString>> options, const T& current, bool enabled = true)
        : label(std::move(label)), options(std::move(options)), enabled(enabled) {
        for (size_t i = 0; i < this->options.size(); ++i)
            if (this->options[i].first == current) selected = static_cast<int>(i);
    }
    std::vector<QString> labels() const {
        std::vector<QString> out;
        for (const auto& option : options) out.push_back(option.second);
        return out;
    }
};

struct Toggle {
    QString label;
    bool on = false;
    bool enabled = true;
};

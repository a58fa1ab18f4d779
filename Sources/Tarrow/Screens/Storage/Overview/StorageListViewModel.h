#pragma once
// The Storage screen: every item of the shown scan that belongs to no project, in one section
// per group (code, app, temp, workspace, codex; a group without items has none), largest first
// within a group, all gauges on one scale; and the selection bar under the list.

#include "Screens/Storage/Common/ItemRowViewModel.h"

#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the user ticked among the items of one screen, as the removal plan counts it.
struct SelectionBarViewModel {
    std::optional<QString> count; // "2 items selected"; none: only the hint shows
    QString size;                 // "· 1.2 GB"
    QString hint;                 // "Tick items to clean them up."
    std::set<std::string> chosen; // the ticked ids of this screen: what "Clean up…" sends
    std::set<std::string> ids;    // every item of the screen: what "Clear" unticks

    // `ids`: the items the screen lists; ticks of other items are not looked at.
    static SelectionBarViewModel build(const std::optional<ZovazozErar::Scan>& scan, const std::set<std::string>& ids,
                                       const std::set<std::string>& selected, const std::string& locale = {});

    bool operator==(const SelectionBarViewModel&) const = default;
};

struct StorageListViewModel {
    struct Section {
        ZovazozErar::Group group = ZovazozErar::Group::code;
        QString title;
        QString total;
        std::vector<ItemRowViewModel> rows;
        bool operator==(const Section&) const = default;
    };

    QString subtitle;
    std::vector<Section> sections;
    int64_t largest = 1;
    std::set<std::string> ids; // every listed item
    SelectionBarViewModel bar;

    struct Inputs {
        const ZovazozErar::Scan& shown;               // the scan narrowed to the assistant filter
        const std::optional<ZovazozErar::Scan>& scan; // the whole scan, which the bar's plan reads
        std::string agents;                           // "Claude", "Codex", "your AI agents"
        const std::set<std::string>& selected;
        std::string locale; // empty: the user's
    };
    static StorageListViewModel build(const Inputs& inputs);
};

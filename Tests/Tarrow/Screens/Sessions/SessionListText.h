#pragma once
// A session list as lines of text: each group's title, then its rows' ids indented.

#include "Screens/Sessions/SessionsViewModel.h"

#include <vector>

inline std::vector<QString> listText(const SessionListViewModel& list) {
    std::vector<QString> out;
    for (const SessionListGroup& group : list.groups) {
        out.push_back(group.title);
        for (const SessionListRow& row : group.rows) out.push_back("  " + QString::fromStdString(row.id));
    }
    return out;
}

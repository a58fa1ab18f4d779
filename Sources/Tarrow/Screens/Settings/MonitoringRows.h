#pragma once
// The Monitoring tab's version rows: the installed and carried versions of the hook or the
// plug-in with their mark, and the block that says which plug-in version each open session
// runs. Both only show what they are given.

#include "Screens/Settings/VersionRowsViewModel.h"

#include <QWidget>

class FittedText;
class QLabel;
class QVBoxLayout;
class SecondaryLabel;
class SymbolView;

class VersionRowsView : public QWidget {
public:
    explicit VersionRowsView(QWidget* parent = nullptr);
    void apply(const VersionRowsViewModel& vm);
    const VersionRowsViewModel& shown() const { return vm_; }

private:
    VersionRowsViewModel vm_;
    SecondaryLabel* installed_;
    SecondaryLabel* carried_;
    SymbolView* mark_;
};

class PluginSessionRowsView : public QWidget {
public:
    explicit PluginSessionRowsView(QWidget* parent = nullptr);
    void apply(const PluginSessionRowsViewModel& vm);
    const PluginSessionRowsViewModel& shown() const { return vm_; }

private:
    void rebuildRows();

    PluginSessionRowsViewModel vm_;
    QLabel* heading_;
    SecondaryLabel* empty_;
    QWidget* rows_;
    SecondaryLabel* note_;
};

#pragma once
// Which of the main window's sheets is up, which message its toast shows, and what its two
// confirmations say. The models raise sheets and requests by setting a flag or a value; the
// window shows one sheet at a time, the first raised in this order, and the next once it
// closes.

#include <QString>

#include <optional>

enum class Sheet { setup, codexPrompt, settings, update, cleanup, check };

struct SheetInputs {
    bool showSetup = false;
    bool showCodexPrompt = false;
    bool showSettings = false;
    bool showUpdate = false; // the updater asks for its sheet
    bool cleanupRequested = false;
    bool checkRequested = false;
};

namespace Sheets {

std::optional<Sheet> next(const SheetInputs& inputs);
// The sheet stacked over the one `next` shows: the update sheet over the settings.
std::optional<Sheet> stacked(const SheetInputs& inputs);

// A model's message for the toast; one that tells of a failure shows as a notice.
struct ToastMessage {
    QString text;
    bool failure = false;
    bool operator==(const ToastMessage&) const = default;
};

// The toast's message: the app's, else the storage model's.
std::optional<ToastMessage> toast(const std::optional<ToastMessage>& appMessage,
                                  const std::optional<ToastMessage>& storageMessage);

} // namespace Sheets

struct ConfirmationViewModel {
    QString title;
    QString message;
    QString confirm;
    bool destructive = true; // the confirm button stops or removes something
    QString cancel = QStringLiteral("Cancel");

    // A stop request's own texts, shown as they are.
    static ConfirmationViewModel stop(const QString& title, const QString& detail, const QString& button);
    // Adding or removing the hook that makes a dev container report its sessions. `folder`
    // is the project folder on this computer, written with `home` as "~"; `preview` what
    // adding the hook writes there.
    static ConfirmationViewModel containerHook(const QString& name, const QString& folder, const QString& home,
                                               bool remove, const QString& preview);
};

#pragma once
// What a model's one-line message tells, which decides how the main window's toast shows it: the
// result of what the user just did, with a check mark and gone after a few seconds; or a
// failure (nothing or not all of it was done, or something went wrong), with the warning mark
// over the detail column until the user closes it.

enum class MessageKind { result, failure };

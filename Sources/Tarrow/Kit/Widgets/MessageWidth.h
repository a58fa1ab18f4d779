#pragma once
// A message box wraps its informative text at the width its short title needs, a few words a
// line; this widens the text to its own width, up to a measure that still reads as one column.

class QMessageBox;

namespace MessageWidth {

inline constexpr int measure = 460;

// Call once the informative text is set.
void fitToMessage(QMessageBox& box);

} // namespace MessageWidth

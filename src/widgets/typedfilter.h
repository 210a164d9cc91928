#pragma once

#include <functional>

class QChar;
class QLineEdit;

// Typed characters that allowed() refuses never reach the edit. A filter that
// took them out of the text afterwards would leave an editable combo box's
// inline completion to fill the emptied field with the first name of its list.
// Shortcuts (keys held with Ctrl) and editing keys pass; pasted text is the
// owner's to filter.
void DropTypedCharacters(QLineEdit* edit, std::function<bool(QChar)> allowed);

#pragma once

class QWidget;

// Gives every input field of a window or view the name its visible label
// gives it, for screen readers: the label to its left on the same line, else
// the one right above it, becomes its buddy (its name then follows the label's
// text in every language). A field with no label takes its placeholder. Runs
// each time the container is shown, when the layout has placed everything;
// TranslateForm sets it up.
void NameFieldsByLabels(QWidget* container);
// The field's name was copied by NameFieldsByLabels, not set by its window.
bool IsDerivedAccessibleName(const QWidget* field);

// A combo box is named as any field: by its label, the entry it shows being
// its value (Qt names it by that entry on this platform, so the sender field
// would be read as "VeluraShop"). The edit of an editable combo box takes the
// combo box's name. Installed once the application object exists;
// NameFieldsByLabels makes sure of it.
void UseAccessibleComboNames();

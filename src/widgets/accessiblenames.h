#pragma once

class QWidget;

// Gives every input field of a window or view the name its visible label
// gives it, for screen readers: the label to its left on the same line, else
// the one right above it, becomes its buddy (its name then follows the label's
// text in every language). A field with no label takes its placeholder. Runs
// each time the container is shown, when the layout has placed everything;
// TranslateForm sets it up.
void NameFieldsByLabels(QWidget* container);

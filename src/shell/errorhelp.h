#pragma once

class QObject;
class QWidget;

// The click handler of every "Why?" label: help for the label's code. 0 does
// nothing; the key request's "no answer" (2) explains the likely cause instead.
void ShowErrorHelp(QWidget* owner, const QObject* errorLabel);
void ShowErrorHelpForCode(QWidget* owner, int code);

#pragma once

#include "messaging/sendmemory.h"

class QWidget;

// The questions asked before a mailing goes out again.

// The same mailing went out before, in the Pro send view or the Lite window:
// true only on Yes, No being the default.
bool AskSendAgain(QWidget* parent, const TMailingSent& sent);

// Part of this mailing did not go out: only the rest, or everything again?
// Cancel is the default.
enum class TRestOrEverything { Cancel, Rest, Everything };
TRestOrEverything AskRestOrEverything(QWidget* parent);

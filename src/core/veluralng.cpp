#include "veluralng.h"

QString LangFileName;

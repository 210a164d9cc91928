#pragma once

#include <QString>

// Full path of the chosen language file; set by TSettings::LoadSettings and by
// the main windows' UpdateLanguage.
extern QString LangFileName;

// Qt's own texts (the file dialogs' lists and buttons, the message boxes' buttons) in
// Japanese, as every other text of the program, whatever the system's language.
#pragma once

class QCoreApplication;

// Installs Qt's Japanese translation where it is installed; without it Qt's texts stay English.
void UseJapaneseQtTexts(QCoreApplication& application);

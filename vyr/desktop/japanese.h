// SPDX-License-Identifier: MIT
// Qt's own texts (the file dialogs' lists and buttons, the message boxes' buttons, sizes and
// dates) in Japanese, as every other text of the program, whatever the system's language.
#pragma once

class QCoreApplication;
class QFileDialog;

// Makes Japanese the language of every text Qt makes itself: its translation where that is
// installed (without it Qt's words stay English), and Japanese numbers, sizes and dates.
void UseJapaneseQtTexts(QCoreApplication& application);

// The file list of Qt's own dialog writes sizes and dates as the system's language does;
// this makes the dialog's list write them in Japanese too.
void UseJapaneseFileList(QFileDialog& dialog);

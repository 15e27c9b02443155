// SPDX-License-Identifier: MIT
// Runs one test class of the shell, named by the first argument, or all of them.
#include <QApplication>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

#include "fonts.h"

QObject* MakeWindowsTest();
QObject* MakeListTest();
QObject* MakeFileCommandsTest();
QObject* MakeRunTest();
QObject* MakePictureCommandsTest();
QObject* MakeCommandLineTest();
QObject* MakeRecoveryTest();

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The tests close the main window many times; the program would end at the first.
  application.setQuitOnLastWindowClosed(false);
  RegisterFontSubstitutions();

  const std::map<std::string, std::function<QObject*()>> classes = {
      {"windows", MakeWindowsTest},
      {"list", MakeListTest},
      {"file_commands", MakeFileCommandsTest},
      {"run", MakeRunTest},
      {"picture_commands", MakePictureCommandsTest},
      {"command_line", MakeCommandLineTest},
      {"recovery", MakeRecoveryTest},
  };
  std::vector<char*> rest(argv, argv + argc);
  std::vector<std::string> chosen;
  if (argc > 1 && classes.count(argv[1]) != 0) {
    chosen.push_back(argv[1]);
    rest.erase(rest.begin() + 1);
  } else {
    for (const auto& entry : classes) chosen.push_back(entry.first);
  }
  int failures = 0;
  for (const std::string& name : chosen) {
    std::unique_ptr<QObject> test(classes.at(name)());
    failures += QTest::qExec(test.get(), static_cast<int>(rest.size()), rest.data());
  }
  return failures == 0 ? 0 : 1;
}

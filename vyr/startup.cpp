#include "startup.h"

// The members are made in the order they are declared; the graphics window shows itself as
// it is made.
TWindows::TWindows() {
  FormM.UseWindows(FormG, FormE, FormA);
}

void TWindows::ShowMain() {
  FormM.show();
  FormM.raise();
  FormM.activateWindow();
}

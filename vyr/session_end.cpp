// SPDX-License-Identifier: MIT
#include "session_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "MainUnit2.h"

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe from the signal handler to the event loop: read end, write end.
int wakeUp[2] = {-1, -1};

// Only async-signal-safe calls here: the signal's number goes down the pipe.
void NoteSignal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = write(wakeUp[1], &byte, 1);
  errno = saved;
}

}  // namespace

TSessionEnd::TSessionEnd(TFormM& formM) : formM_(formM) {
  if (wakeUp[0] < 0 && pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TSessionEnd::SignalArrived);
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) sigaction(number, &action, nullptr);

#if QT_CONFIG(sessionmanager)
  // The session asks its programs to keep their data before it ends them; no question is
  // asked back, so the session's end is never held up.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { formM_.KeepListingForRecovery(); });
#endif
  // However else the program is told to quit.
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { formM_.KeepListingForRecovery(); });
}

TSessionEnd::~TSessionEnd() {
  if (notifier_ == nullptr) return;
  for (const int number : kSignals) std::signal(number, SIG_DFL);
}

void TSessionEnd::SignalArrived() {
  unsigned char byte = 0;
  if (read(wakeUp[0], &byte, 1) != 1) return;
  formM_.KeepListingForRecovery();
  // Ends the program as the signal would have without its handler.
  std::signal(byte, SIG_DFL);
  raise(byte);
}

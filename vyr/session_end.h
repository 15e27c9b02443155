// SPDX-License-Identifier: MIT
// The end of the session: SIGTERM, SIGHUP or the desktop session closing ends the program
// without the close of its window, so the listing is kept for recovery first. The signals
// are only noted by their handler (a byte through a pipe); the copy is made on the event
// loop, after which the program ends as the signal would have ended it.
#pragma once

#include <QObject>

class QSocketNotifier;
class TFormM;

class TSessionEnd : public QObject {
  Q_OBJECT

 public:
  explicit TSessionEnd(TFormM& formM);
  ~TSessionEnd() override;
  TSessionEnd(const TSessionEnd&) = delete;
  TSessionEnd& operator=(const TSessionEnd&) = delete;

 private:
  void SignalArrived();

  TFormM& formM_;
  QSocketNotifier* notifier_ = nullptr;
};

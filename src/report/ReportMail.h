// Hands an error report to the desktop's mail client through xdg-email,
// which opens the client's compose window with the recipient, subject, body
// and attachment filled in.
#pragma once

#include <QString>

struct ReportMail {
  QString address;
  QString contactName;
  QString subject;
  QString body;
  QString attachment;  // empty: none
};

// Runs the hand-off and waits for it while the event loop keeps running.
// True when xdg-email reported success; false without an address, when
// xdg-email is missing, or when it failed.
bool SendReportMail(const ReportMail& mail);

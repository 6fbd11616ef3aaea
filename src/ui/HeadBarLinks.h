// The links of the head bar: "Rate us" and the "More" menu open pages of
// the product configuration with the desktop's default handler. Failures
// to open a link show nothing.
#pragma once

#include <QString>

class QWidget;

// The link of "More" menu item 1..4 (help, support, update, product page).
QString MoreMenuLink(int item);
// Runs the "More" menu under the button's bottom-right corner, right-
// aligned, and opens the chosen link.
void RunMoreMenu(QWidget* button);
void OpenReviewLink();

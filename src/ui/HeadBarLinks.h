// The links of the head bar: "Rate us" and the "More" menu open pages of
// the product configuration with the desktop's default handler. While an
// address is a placeholder (under the reserved ".example" domain) the help,
// contact, update and product-page links open the program's own help page
// (made from the README at build time and installed with the program), and
// "Rate us" is not offered. Failures to open a link show nothing.
#pragma once

#include <QString>

class QWidget;

// The link of "More" menu item 1..4 (help, support, update, product page).
QString MoreMenuLink(int item);
// Runs the "More" menu under the button's bottom-right corner, right-
// aligned, and opens the chosen link.
void RunMoreMenu(QWidget* button);
void OpenReviewLink();
// Whether "Rate us" has a real address to open.
bool ReviewLinkAvailable();

// Whether link is a placeholder address (a host under ".example").
bool IsPlaceholderLink(const QString& link);
// The file URL of the installed help page, with #fragment when not empty;
// empty when the page is not found. Looked for as installed
// (<prefix>/share/doc/quillmark beside <prefix>/bin) and in the build tree
// (build/doc, two folders above the programs).
QString HelpPageLink(const QString& fragment = {});

/*
 * Lays out head-bar buttons in a row and turns their clicks into command signals carrying each
 * button's id. For example, with two buttons the second sits at x = 46 and the strip is 84 wide.
 */
#include "ui/frame/HeadBarBtns.h"

#include "ui/frame/HeadBarBtn.h"
#include "ui/widgets/UiArt.h"

// An empty strip is 8 wide, which is just the left margin before the first button.
HeadBarBtns::HeadBarBtns(QWidget* parent) : QWidget(parent) { resize(8, 30); }

HeadBarBtn* HeadBarBtns::AddButton(int command, int normalImage, int hoverImage, const QString& tooltip) {
  return AddButton(command, UiImage(normalImage), UiImage(hoverImage), tooltip);
}

HeadBarBtn* HeadBarBtns::AddButton(int id, const QPixmap& normal, const QPixmap& hover, const QString& tooltip) {
  auto* button = new HeadBarBtn(id, normal, hover, tooltip, this);
  const int index = static_cast<int>(buttons_.size());
  button->setGeometry(8 + 38 * index, 0, 30, 30);
  button->show();
  connect(button, &HeadBarBtn::clicked, this, [this, id] { emit command(id); });
  buttons_.push_back(button);
  resize(38 * static_cast<int>(buttons_.size()) + 8, 30);
  return button;
}

HeadBarBtn* HeadBarBtns::Button(int id) const {
  for (HeadBarBtn* b : buttons_) {
    // Returns the first button with that id, or null when no button has it.
    if (b->Command() == id) return b;
  }
  return nullptr;
}

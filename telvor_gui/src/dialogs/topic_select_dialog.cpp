/*
 * Lists the topics checked in the inherited list and, on Ok, erases the unchecked ones from a copy
 * of the map, so a refused Ok leaves the full map in place.
 */
#include "dialogs/topic_select_dialog.h"

#include "core/prompter.h"

TopicSelectDialog::TopicSelectDialog(const std::map<std::string, ros::Time>& topics,
                                     QWidget* parent)
    : ListSelectDialog(parent), _topics(topics) {
  setWindowTitle(tr("Select topics"));
  for (const auto& topic : _topics) {
    addItem(QString::fromStdString(topic.first), Qt::Checked);
  }
}

void TopicSelectDialog::onButtonBoxAccepted() {
  std::map<std::string, ros::Time> selected = _topics;
  for (const QString& text : uncheckedTexts()) {
    selected.erase(text.toStdString());
  }
  if (selected.empty()) {
    Prompter::instance().warning(this, tr("Select topics"), tr("No topic selected."));
    return;
  }
  // The member changes before accept() ends the dialog, so a caller back from exec reads the final
  // choice.
  _topics = std::move(selected);
  accept();
}

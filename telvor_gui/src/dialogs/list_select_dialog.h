#pragma once
// ListSelectDialog: picks some entries of a list. Each entry has a text, a
// check state and an optional caller value (Qt::UserRole); a click toggles
// it between checked and unchecked (a partially checked entry becomes
// checked). The "Select/deselect All" box above follows the entries: checked
// when all are checked (or there are none), unchecked when none is, partial
// otherwise; once it has been partial it stays tri-state. Checking or
// unchecking the box sets every entry; making it partial changes none.
//
// Callers add the entries, run the dialog through the Prompter and, when it
// was accepted, read checkedData or checkedTexts. Ok runs the virtual
// onButtonBoxAccepted, so that a subclass can refuse to close.

#include <memory>

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

class QListWidgetItem;

namespace Ui {
class ListSelectDialog;
}

class ListSelectDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ListSelectDialog(QWidget* parent);
  ~ListSelectDialog() override;

  void addItem(const QString& text, Qt::CheckState state, const QVariant& data = QVariant());

  // The user data or texts of the checked entries, in list order.
  QList<QVariant> checkedData() const;
  QStringList checkedTexts() const;
  // The texts of the unchecked entries; partially checked ones are in
  // neither list.
  QStringList uncheckedTexts() const;

 public slots:
  void onListWidgetItemChanged(QListWidgetItem* item);
  void onCheckBoxStateChanged(int state);
  // Ok: the base accepts.
  virtual void onButtonBoxAccepted();

 protected:
  void showEvent(QShowEvent* event) override;
  // Brings the box in line with the entries.
  void syncCheckBox();

 private:
  QStringList _textsInState(Qt::CheckState state) const;

  std::unique_ptr<Ui::ListSelectDialog> _ui;
};

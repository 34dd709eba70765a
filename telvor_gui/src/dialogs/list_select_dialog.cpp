/*
 * Keeps a list of checkable entries and one select-all box in step, in both directions. A changed
 * entry makes syncCheckBox recompute the box, and a changed box makes onCheckBoxStateChanged set
 * the entries. The two handlers trigger each other through Qt signals, and the chain ends because
 * each one writes only where the state differs.
 */
#include "dialogs/list_select_dialog.h"

#include <QListWidgetItem>

#include "ui_list_select_dialog.h"

ListSelectDialog::ListSelectDialog(QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::ListSelectDialog>()) {
  _ui->setupUi(this);
  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this,
          &ListSelectDialog::onButtonBoxAccepted);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(_ui->listWidget, &QListWidget::itemChanged, this,
          &ListSelectDialog::onListWidgetItemChanged);
  connect(_ui->checkBox, &QCheckBox::stateChanged, this, &ListSelectDialog::onCheckBoxStateChanged);
}

ListSelectDialog::~ListSelectDialog() = default;

void ListSelectDialog::addItem(const QString& text, Qt::CheckState state, const QVariant& data) {
  auto* item = new QListWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
  item->setData(Qt::UserRole, data);
  // Set before the item joins the list, so no itemChanged is sent for it; showEvent makes up for
  // that by syncing the box.
  item->setCheckState(state);
  _ui->listWidget->addItem(item);
}

QList<QVariant> ListSelectDialog::checkedData() const {
  QList<QVariant> data;
  for (int i = 0; i < _ui->listWidget->count(); ++i) {
    const QListWidgetItem* item = _ui->listWidget->item(i);
    if (item->checkState() == Qt::Checked) {
      data << item->data(Qt::UserRole);
    }
  }
  return data;
}

QStringList ListSelectDialog::checkedTexts() const {
  return _textsInState(Qt::Checked);
}

QStringList ListSelectDialog::uncheckedTexts() const {
  return _textsInState(Qt::Unchecked);
}

QStringList ListSelectDialog::_textsInState(Qt::CheckState state) const {
  QStringList texts;
  for (int i = 0; i < _ui->listWidget->count(); ++i) {
    const QListWidgetItem* item = _ui->listWidget->item(i);
    if (item->checkState() == state) {
      texts << item->text();
    }
  }
  return texts;
}

void ListSelectDialog::onListWidgetItemChanged(QListWidgetItem*) {
  syncCheckBox();
}

void ListSelectDialog::onCheckBoxStateChanged(int state) {
  if (state != Qt::Checked && state != Qt::Unchecked) {
    return;
  }
  // Each entry that changes reports itemChanged and so syncs the box again;
  // entries already in the state are left alone, which ends the round.
  for (int i = 0; i < _ui->listWidget->count(); ++i) {
    QListWidgetItem* item = _ui->listWidget->item(i);
    // With three unchecked entries and the box just checked, the first change turns the box
    // partial, which the test above ignores. The third turns it back to checked, and that nested
    // call finds nothing to change. `state` is a copy, so the outer loop keeps its goal
    // throughout.
    if (item->checkState() != state) {
      item->setCheckState(Qt::CheckState(state));
    }
  }
}

void ListSelectDialog::onButtonBoxAccepted() {
  accept();
}

void ListSelectDialog::showEvent(QShowEvent* event) {
  syncCheckBox();
  QDialog::showEvent(event);
}

void ListSelectDialog::syncCheckBox() {
  bool someChecked = false;
  bool someUnchecked = false;
  for (int i = 0; i < _ui->listWidget->count(); ++i) {
    switch (_ui->listWidget->item(i)->checkState()) {
      case Qt::Checked:
        someChecked = true;
        break;
      case Qt::Unchecked:
        someUnchecked = true;
        break;
      case Qt::PartiallyChecked:
        someChecked = true;
        someUnchecked = true;
        break;
    }
  }
  Qt::CheckState target = Qt::PartiallyChecked;
  // Tested first so that an empty list gives Checked.
  if (!someUnchecked) {
    target = Qt::Checked;
  } else if (!someChecked) {
    target = Qt::Unchecked;
  }
  // A full state is set only when all entries already have it, so syncing the box never alters an
  // entry.
  if (_ui->checkBox->checkState() != target) {
    _ui->checkBox->setCheckState(target);
  }
}

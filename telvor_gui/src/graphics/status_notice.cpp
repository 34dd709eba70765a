#include "graphics/status_notice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QVariant>

namespace {

QMainWindow* mainWindowOf(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* window = qobject_cast<QMainWindow*>(w)) {
      return window;
    }
  }
  return nullptr;
}

// A long note (a deep path) gives up its middle rather than crowd out the
// cursor texts; the whole note is the label's tool tip.
constexpr double kMaxNoticeShare = 0.5;

// Window properties: the views' shown parts by key, and the note last made
// of them.
constexpr const char* kShownPartsProperty = "telvorShownParts";
constexpr const char* kShownPartsNoteProperty = "telvorShownPartsNote";

QString tr(const char* text) {
  return QCoreApplication::translate("StatusNotice", text);
}

void clearLabel(QLabel* label) {
  label->clear();
  label->setToolTip(QString());
}

QString shownPath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The window's note label, made with its timer on first use.
QLabel* noteLabel(QMainWindow* window) {
  QLabel* label = window->findChild<QLabel*>(QString::fromLatin1(kStatusNoticeLabelName));
  if (label == nullptr) {
    QStatusBar* bar = window->statusBar();
    label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(kStatusNoticeLabelName));
    // Permanent widgets are not hidden by the bar's temporary messages.
    bar->addPermanentWidget(label);
    auto* timer = new QTimer(label);
    timer->setObjectName(QString::fromLatin1(kStatusNoticeTimerName));
    timer->setSingleShot(true);
    timer->setInterval(kStatusNoticeSeconds * 1000);
    QObject::connect(timer, &QTimer::timeout, label, [label] { clearLabel(label); });
  }
  return label;
}

// Shows `text`, the note as it fits, with the whole note as tool tip, for
// kStatusNoticeSeconds.
void showNote(QLabel* label, const QString& text, const QString& whole) {
  label->setText(text);
  label->setToolTip(whole);
  label->findChild<QTimer*>(QString::fromLatin1(kStatusNoticeTimerName))->start();
}

}  // namespace

QLabel* statusNoticeLabel(const QMainWindow* window) {
  if (window == nullptr) {
    return nullptr;
  }
  return window->findChild<QLabel*>(QString::fromLatin1(kStatusNoticeLabelName));
}

void showStatusNotice(QWidget* from, const QString& text) {
  QMainWindow* window = mainWindowOf(from);
  if (window == nullptr) {
    return;
  }
  QLabel* label = noteLabel(window);
  const int maxWidth = int(window->width() * kMaxNoticeShare);
  showNote(label, label->fontMetrics().elidedText(text, Qt::ElideMiddle, maxWidth), text);
}

void showShownParts(QWidget* from, const QString& key, const std::vector<ShownPart>& parts) {
  QMainWindow* window = mainWindowOf(from);
  if (window == nullptr) {
    return;
  }
  // The parts live with the window, not with its note label: they outlast
  // any note shown in between. Each key holds its parts' long and short
  // texts.
  const QVariantMap before = window->property(kShownPartsProperty).toMap();
  if (parts.empty() && !before.contains(key)) {
    // Nothing of this view was left out, nor is: an ordinary frame.
    return;
  }
  QVariantMap byKey = before;
  if (parts.empty()) {
    byKey.remove(key);
  } else {
    QStringList texts;
    QStringList shortTexts;
    for (const ShownPart& part : parts) {
      texts << shownPartText(part);
      shortTexts << shownPartShortText(part);
    }
    byKey.insert(key, QVariantList{texts, shortTexts});
  }
  window->setProperty(kShownPartsProperty, byKey);
  QStringList texts;
  QStringList shortTexts;
  for (const QVariant& entry : byKey) {
    texts << entry.toList().at(0).toStringList();
    shortTexts << entry.toList().at(1).toStringList();
  }
  const QString note = texts.join(QStringLiteral("; "));
  const QString lastNote = window->property(kShownPartsNoteProperty).toString();
  window->setProperty(kShownPartsNoteProperty, note);
  if (!note.isEmpty()) {
    QLabel* label = noteLabel(window);
    const int maxWidth = int(window->width() * kMaxNoticeShare);
    // Several parts may not fit: the words that they are parts come first.
    const QString text =
        label->fontMetrics().horizontalAdvance(note) <= maxWidth
            ? note
            : label->fontMetrics().elidedText(
                  tr("Shown in part: %1").arg(shortTexts.join(QStringLiteral(", "))),
                  Qt::ElideRight, maxWidth);
    showNote(label, text, note);
  } else if (QLabel* label = statusNoticeLabel(window);
             !lastNote.isEmpty() && label != nullptr && label->toolTip() == lastNote) {
    clearLabel(label);
  }
}

void clearStatusNotice(QWidget* from) {
  if (QLabel* label = statusNoticeLabel(mainWindowOf(from))) {
    clearLabel(label);
  }
}

void showFileWrittenNotice(QWidget* from, const QString& path) {
  showStatusNotice(from, tr("Wrote %1").arg(shownPath(path)));
}

void showFilesWrittenNotice(QWidget* from, const QString& first, const QString& second) {
  showStatusNotice(from, tr("Wrote %1 and %2").arg(shownPath(first), shownPath(second)));
}

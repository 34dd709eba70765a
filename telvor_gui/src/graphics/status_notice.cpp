#include "graphics/status_notice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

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
  QLabel* label = statusNoticeLabel(window);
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
  const int maxWidth = int(window->width() * kMaxNoticeShare);
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, maxWidth));
  label->setToolTip(text);
  label->findChild<QTimer*>(QString::fromLatin1(kStatusNoticeTimerName))->start();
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

#pragma once
// Short notes on what a finished action did: the file a save or an export
// wrote, or that a tool found nothing. They are shown at the right end of
// the main window's status bar, in a label of their own, so that the map
// view's cursor texts, which take the rest of the bar on every mouse move,
// do not wipe them. A note goes after kStatusNoticeSeconds, or earlier when
// the next file load begins or the next note replaces it: it speaks of the
// action just finished, not of later ones. A note longer than half the
// window's width is shortened in its middle; the label's tool tip holds it
// whole.
//
// Any widget of the window may post a note (a page, the map view, a dialog
// over the window): the note goes to the nearest QMainWindow among the
// widget and its parents. Without one (a page or dialog tested alone) the
// note is dropped. GUI thread only.

#include <QString>
#include <vector>

#include "core/shown_part.h"

class QLabel;
class QMainWindow;
class QWidget;

// Object name of the note's label in the status bar, and of the timer
// (a child of the label) that takes the note away.
constexpr const char* kStatusNoticeLabelName = "statusNoticeLabel";
constexpr const char* kStatusNoticeTimerName = "statusNoticeTimer";
// How long a note stays.
constexpr int kStatusNoticeSeconds = 10;

// Shows `text` as the note of the window of `from`.
void showStatusNotice(QWidget* from, const QString& text);
// Takes the note of the window of `from` away, if it shows one.
void clearStatusNotice(QWidget* from);

// "Wrote <path>", with the absolute path of the written file.
void showFileWrittenNotice(QWidget* from, const QString& path);
// "Wrote <first> and <second>", for a save that writes a pair of files.
void showFilesWrittenNotice(QWidget* from, const QString& first, const QString& second);

// The window's note label; null before the first note.
QLabel* statusNoticeLabel(const QMainWindow* window);

// What the views of the window show only in part, each view's parts under
// a key of its own (none for nothing left out): the note lists every
// view's parts in key order ("/path: first 262144 of 43600000 shown; ..."),
// and is shown again whenever they change; with none left, a note of parts
// goes while a note of something else stays. Where the whole list is wider
// than the label may be, the label reads "Shown in part: /path 262144 of
// 43600000, ..." (the words first, cut at its end), the tool tip whole.
void showShownParts(QWidget* from, const QString& key, const std::vector<ShownPart>& parts);

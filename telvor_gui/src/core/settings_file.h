#pragma once
// The settings file "telvor_gui.ini": the display and planning options and
// the recently opened files, kept between runs in Qt's INI settings format.
//
// The name is relative, so the file lies in the process's working directory
// at the moment it is opened; no other place is searched or written. Three
// groups, always handled in this order: "misc" (key "recentFiles"),
// "display" (sub-groups "jack" and "scene"), "planning" (array "routers").
// Every load and save opens its own settings object and releases it before
// returning; keys the program does not know are left in place.
//
// Reading never fails: a missing, unreadable or damaged file, a missing key
// or a value of the wrong type gives the settings default or the value's
// conversion (0, false, empty), then these corrections apply:
// - `staticMapStyle` none becomes webColorRaw, `footprintKind` none becomes
//   fremo, `secondaryTargetRule` none becomes normal;
// - `tunnelRadius` missing or negative becomes 1.5;
// - a number that is not finite (NaN, or too large for a float) takes the
//   key's default;
// - `connectingCurvePointInterval` below 0.001 m becomes 0.001 m, so the
//   charger curve never asks for a flood of points.
// Writing is not reported either: a file that cannot be written leaves the
// values in memory only.
//
// The settings defaults differ from the records' construction values in
// `showMeterGridOfStaticMap` (true), `fovKind` (none, from the missing
// text), `hiddenToolBoxPages` ("Route", "Lidar", "V2X"),
// `currentToolBoxPage` ("Bag"), `fovInflationEnabled` (true) and the two
// planner names (empty).
//
// GUI thread only.

#include <QString>
#include <QStringList>

#include "core/display_options.h"
#include "core/planning_options.h"

class QSettings;

constexpr const char* kSettingsFileName = "telvor_gui.ini";
// Length the recent-files list is cut to when a new path is added.
constexpr int kMaxRecentFiles = 20;

// Reads the whole file into the three objects (every field is overwritten).
void loadSettings(QStringList& recentFiles, DisplayOptions& display, PlanningOptions& planning);
// Writes every key of the three groups and puts the file on disk.
void saveSettings(const QStringList& recentFiles, const DisplayOptions& display,
                  const PlanningOptions& planning);

// One group each, on settings already positioned in the group ("misc",
// "display", "planning"). The display functions enter and leave the
// sub-groups "jack" and "scene" themselves, the planning functions the
// array "routers".
void readRecentFiles(QSettings& settings, QStringList& recentFiles);
void writeRecentFiles(QSettings& settings, const QStringList& recentFiles);
void readDisplayOptions(QSettings& settings, DisplayOptions& display);
void writeDisplayOptions(QSettings& settings, const DisplayOptions& display);
// Router entries of the file are matched to the three routers by exact name;
// an entry naming no router is skipped, and the list keeps its three entries
// in their order.
void readPlanningOptions(QSettings& settings, PlanningOptions& planning);
void writePlanningOptions(QSettings& settings, const PlanningOptions& planning);

// Puts `path` at the front of `list`: a path already listed (exact,
// case-sensitive) is moved there and the list keeps its length; a new path
// first cuts the list to 19 entries. A list longer than 20 read from the
// file is only cut when a new path is added.
void addRecentFile(QStringList& list, const QString& path);

// The SHA-256 digest of the hidden-mode access code ("misc" key
// "hiddenModeCodeSha256") as 64 lower-case hex digits; empty, so hidden mode
// stays off, when the file has none or the value is not such a digest.
QString loadHiddenModeCodeSha256();

#pragma once
// BusyScope: a stretch of work on the GUI thread long enough for the user to
// notice (a planning run, a tool, an export). While any scope lives the
// program shows that it is busy: the window installs an indicator (the wait
// cursor) once; the model makes scopes without knowing of widgets, and
// without an indicator (tests of the model, tools) a scope does nothing.
// Scopes nest; the indicator hears only the first begin and the last end.
// GUI thread only.

class BusyScope {
 public:
  // Called with true when the first scope begins, false when the last ends.
  using Indicator = void (*)(bool busy);

  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  // Replaces the indicator; null removes it.
  static void setIndicator(Indicator indicator);
  static bool busy();
};

// Runs `work` inside a BusyScope and returns what it returns.
template <class Work>
auto whileBusy(Work&& work) {
  const BusyScope busy;
  return work();
}

/*
 * Checks the text lines that formatPlanningResult appends to a list for each planning stage.
 * entry() wraps a ReportingPlanner with a fixed code and message in a RouterEntry, so no real
 * planning is needed. The three calls share one list, which shows that earlier lines stay in
 * place.
 */
#include "core/planning_result_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/router_loader.h"
#include "planner_api/global_planner.h"
#include "string/string_slice.h"
#include "support/qt/qt_printers.h"

namespace {

// A planner that only reports a fixed outcome of its last run.
class ReportingPlanner final : public quor::GlobalPlanner {
 public:
  // The planner keeps its own copy of the message, because errorMessage() returns a reference that
  // must stay valid as long as the planner lives.
  ReportingPlanner(int32_t code, std::string message) : _code(code), _message(std::move(message)) {}
  int32_t plan(const quor::PlanRequest&, std::vector<quor::PathPoint>*) override { return 0; }
  int32_t planAlongReference(const quor::ReferencePlanRequest&,
                             quor::ReferencePlanResult*) override {
    return 0;
  }
  int32_t errorCode() const override { return _code; }
  void setFootprint(const std::vector<kivo::Point2>&) override {}
  const std::string& errorMessage() const override { return _message; }
  void setDebugInfo(sp<quor::PlannerDebugInfo>) override {}
  void setParamsJson(const StringSlice&) override {}
  StringSlice paramsJson() const override { return StringSlice(); }

 private:
  int32_t _code;
  std::string _message;
};

RouterEntry entry(const char* name, int32_t code, const char* message) {
  RouterEntry result;
  result.name = name;
  result.id = "nav_fn_dijkstra";
  // The entry shares ownership of the planner, which therefore lives as long as the temporary
  // entry passed to the formatter.
  result.planner = std::make_shared<ReportingPlanner>(code, message);
  return result;
}

TEST(PlanningResultLines, ThreeLinesPerStageWithTruncatedMilliseconds) {
  QStringList lines = {"earlier"};
  // The last argument is divided by 1000000 and cut, not rounded: 999999 gives 0ms, and 1999999
  // below gives 1ms.
  formatPlanningResult(lines, "1st", entry("NavFn Dijkstra", 0, "No error."), true, 999999);
  // The two escaped bytes are one UTF-8 character, so the message has to be decoded as UTF-8 to
  // match.
  formatPlanningResult(lines, "2nd", entry("Theta*", 11, "Kein Weg \xC3\xBC"), false, 1999999);
  // The duration does not fit in 32 bits, and the code 4242 has no name. The empty message still
  // gets its line.
  formatPlanningResult(lines, "1st", entry("X", 4242, ""), false, 12345678901);
  EXPECT_EQ(lines,
            QStringList({"earlier", "NavFn Dijkstra(1st): Succ (0ms)", "  Error message: No error.",
                         "  Fail reason: NONE (0)", "Theta*(2nd): Failed (1ms)",
                         QString::fromUtf8("  Error message: Kein Weg \xC3\xBC"),
                         "  Fail reason: NO_GLOBAL_PATH (11)", "X(1st): Failed (12345ms)",
                         "  Error message: ", "  Fail reason: [unknown] (4242)"}));
}

}  // namespace

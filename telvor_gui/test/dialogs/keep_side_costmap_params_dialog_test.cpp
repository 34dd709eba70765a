/*
 * Tests the form that edits keep-side costmap values on the ROS parameter server. The dialog reads
 * the server while it is constructed and writes when OK is pressed, so a test starts its master
 * and sets parameters first, then builds the dialog, edits fields by object name and presses OK.
 * Results are read back through ros::param, independently of the dialog. A ScriptedPrompter
 * records the warnings, so the tests can also tell that none was raised.
 */
#include "dialogs/keep_side_costmap_params_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <ros/param.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/test_ros_master.h"

namespace {

using telvor_test::ScriptedPrompter;
using telvor_test::TestRosMaster;

const std::string kPrefix = "/experimental/planning/keep_right/";
// This key lies outside kPrefix, so the danger cell cost has to be set and read by its full name.
const std::string kDangerCellCostKey = "/planning/planner/danger_cell_cost";

// A missing field is reported by name. EXPECT is used because gtest's ASSERT macros work only in
// functions returning void.
QLineEdit* edit(QDialog& dialog, const char* name) {
  auto* field = dialog.findChild<QLineEdit*>(name);
  EXPECT_NE(field, nullptr) << name;
  return field;
}

// click() runs the connected slots before it returns, so dialog.result() can be read straight away
// without exec or an event loop.
void pressOk(QDialog& dialog) {
  dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Converting an XmlRpcValue that holds another type throws, so double(param(key)) on a stored
// value checks its type as well as its number.
XmlRpc::XmlRpcValue param(const std::string& key) {
  XmlRpc::XmlRpcValue value;
  ros::param::get(key, value);
  return value;
}

TEST(KeepSideCostmapParamsDialog, FormRowsLabelsAndStartValues) {
  // Created before the dialog, so that a question raised during construction would be recorded too
  // and fail the check at the end.
  ScriptedPrompter prompter;
  KeepSideCostmapParamsDialog dialog(nullptr);
  EXPECT_EQ(dialog.objectName(), "KeepSideCostmapParamsDialog");
  EXPECT_EQ(dialog.windowTitle(), "Keep side costmap params");
  EXPECT_EQ(dialog.size(), QSize(307, 353));
  auto* form = dialog.findChild<QFormLayout*>();
  ASSERT_NE(form, nullptr);
  // Row 0 is the header, rows 2 and 8 are lines, and the other ten are the fields in the table
  // below.
  ASSERT_EQ(form->rowCount(), 13);
  auto* header = qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::SpanningRole)->widget());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text(), "From ROS Parameter Server");
  EXPECT_EQ(header->alignment(), Qt::AlignCenter);
  for (int line : {2, 8}) {
    EXPECT_NE(qobject_cast<QFrame*>(form->itemAt(line, QFormLayout::SpanningRole)->widget()),
              nullptr);
  }
  struct Row {
    int row;
    const char* label;
    const char* edit;
    const char* start;
  };
  const Row rows[] = {{1, "version", "versionEdit", ""},
                      {3, "distanceRange", "distanceRangeEdit", "20"},
                      {4, "angleRange", "angleRangeEdit", "45"},
                      {5, "lateralOffset", "lateralOffsetEdit", "0.5"},
                      {6, "costRadius", "costRadiusEdit", "1"},
                      {7, "pithMaxLength", "pithMaxLengthEdit", "0"},
                      {9, "dangerCellCost", "dangerCellCostEdit", "62"},
                      {10, "areaWidth", "highPotentialAreaWidthEdit", "1"},
                      {11, "extraWidth", "highPotentialExtraWidthEdit", "0"},
                      {12, "inflateRadius", "highPotentialInflateRadiusEdit", "0.5"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    auto* label = qobject_cast<QLabel*>(form->itemAt(r.row, QFormLayout::LabelRole)->widget());
    auto* field = qobject_cast<QLineEdit*>(form->itemAt(r.row, QFormLayout::FieldRole)->widget());
    ASSERT_NE(label, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(label->text(), r.label);
    EXPECT_EQ(field->objectName(), r.edit);
    EXPECT_EQ(field->text(), r.start);
  }
  EXPECT_TRUE(prompter.asked().empty());
}

// No master when the dialog opens: start values, a line that says so, in
// well under the time a user would take for a hang; and OK writes nothing
// even when a master has come up meanwhile.
TEST(KeepSideCostmapParamsDialog, WithoutMasterShowsStartValuesSaysSoAndWritesNothing) {
  ScriptedPrompter prompter;
  const auto start = std::chrono::steady_clock::now();
  KeepSideCostmapParamsDialog dialog(nullptr);
  // The time covers the constructor alone, since that is where the dialog looks for the master.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  auto* status = dialog.findChild<QLabel*>("masterStatusLabel");
  ASSERT_NE(status, nullptr);
  // The dialog is not shown here, so isVisible() would be false whatever the label's state;
  // isHidden() tells about the label itself.
  EXPECT_FALSE(status->isHidden());
  EXPECT_EQ(status->text(),
            "No ROS master answers at http://127.0.0.1:9: the fields show the start values, and "
            "OK writes nothing.");
  EXPECT_EQ(edit(dialog, "distanceRangeEdit")->text(), "20");

  TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  // Both edits are acceptable values, as the Accepted result confirms, so the missing keys below
  // cannot come from refused input.
  edit(dialog, "distanceRangeEdit")->setText("7");
  edit(dialog, "versionEdit")->setText("edited");
  pressOk(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(prompter.asked().empty());
  XmlRpc::XmlRpcValue value;
  EXPECT_FALSE(ros::param::get(kPrefix + "robot_distance_range", value));
  EXPECT_FALSE(ros::param::get(kPrefix + "version", value));
}

TEST(KeepSideCostmapParamsDialog, ShowsServerValuesAndWritesOnlyTheEditedFields) {
  TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  // These must be set before the dialog is built. They cover a text, a number with more digits
  // than the field shows, a text where a number belongs, and an integer.
  ros::param::set(kPrefix + "version", std::string("site-3"));
  ros::param::set(kPrefix + "robot_distance_range", 12.345678);
  ros::param::set(kPrefix + "cost_radius", std::string("wide"));
  ros::param::set(kDangerCellCostKey, 80);
  ScriptedPrompter prompter;
  KeepSideCostmapParamsDialog dialog(nullptr);
  EXPECT_TRUE(dialog.findChild<QLabel*>("masterStatusLabel")->isHidden());
  EXPECT_EQ(edit(dialog, "versionEdit")->text(), "site-3");
  // The field shows six significant digits. Writing this text back would turn 12.345678 into
  // 12.3457, which is why an untouched field must not be written.
  EXPECT_EQ(edit(dialog, "distanceRangeEdit")->text(), "12.3457");
  EXPECT_EQ(edit(dialog, "costRadiusEdit")->text(), "1");  // a text on the server
  EXPECT_EQ(edit(dialog, "dangerCellCostEdit")->text(), "80");

  // The value passes through a float: the float nearest to 0.1 reads back as the double
  // 0.10000000149011612.
  edit(dialog, "lateralOffsetEdit")->setText("0.1");
  // Blanks around a number are accepted, and 0 differs from the start value 0.5, so this counts as
  // an edit.
  edit(dialog, "highPotentialInflateRadiusEdit")->setText(" 0 ");
  pressOk(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(prompter.asked().empty());

  // Edited: written with their types.
  EXPECT_EQ(double(param(kPrefix + "lateral_offset")), 0.10000000149011612);
  EXPECT_EQ(double(param(kPrefix + "high_potential_inflate_radius")), 0.0);
  // Untouched: exactly as they were, a text included; absent ones stay absent.
  EXPECT_EQ(std::string(param(kPrefix + "version")), "site-3");
  EXPECT_EQ(double(param(kPrefix + "robot_distance_range")), 12.345678);
  EXPECT_EQ(std::string(param(kPrefix + "cost_radius")), "wide");
  EXPECT_EQ(int(param(kDangerCellCostKey)), 80);
  XmlRpc::XmlRpcValue value;
  // These fields showed their start values, 45 and 1, but showing a value must not create its key.
  EXPECT_FALSE(ros::param::get(kPrefix + "robot_angle_range", value));
  EXPECT_FALSE(ros::param::get(kPrefix + "high_potential_area_width", value));
}

TEST(KeepSideCostmapParamsDialog, InvalidFieldsAreListedInRowOrderAndNothingIsWritten) {
  // One master serves all the cases, so what an accepted case writes is still there when later
  // dialogs open. The checks after the loop depend on this.
  TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  struct Case {
    const char* why;
    std::vector<std::pair<const char*, const char*>> texts;
    // The labels of the refused fields, joined by commas in form order, whatever order they were
    // edited in.
    const char* failing;  // empty: accepted
  };
  // The case with 300 and "far" edits the cost first, yet distanceRange is listed first because
  // its row is 3 and dangerCellCost's is 9. 1e39 is an ordinary double but exceeds the largest
  // float, about 3.4e38, so it is refused along with nan and inf.
  const Case cases[] = {
      {"zero lengths that must be positive",
       {{"distanceRangeEdit", "0"}, {"costRadiusEdit", "0"}, {"highPotentialAreaWidthEdit", "0"}},
       "distanceRange,costRadius,areaWidth"},
      {"zeros allowed and a negative offset",
       {{"angleRangeEdit", "0"},
        {"pithMaxLengthEdit", "0"},
        {"highPotentialExtraWidthEdit", "0"},
        {"highPotentialInflateRadiusEdit", "0"},
        {"lateralOffsetEdit", "-2.5"}},
       ""},
      {"highest danger cell cost", {{"dangerCellCostEdit", "252"}}, ""},
      {"danger cell cost above 252", {{"dangerCellCostEdit", "253"}}, "dangerCellCost"},
      {"negative danger cell cost", {{"dangerCellCostEdit", "-1"}}, "dangerCellCost"},
      {"fractional danger cell cost", {{"dangerCellCostEdit", "1.5"}}, "dangerCellCost"},
      {"no number and a cost too high",
       {{"dangerCellCostEdit", "300"}, {"distanceRangeEdit", "far"}},
       "distanceRange,dangerCellCost"},
      {"non-finite numbers",
       {{"lateralOffsetEdit", "nan"}, {"angleRangeEdit", "inf"}, {"pithMaxLengthEdit", "1e39"}},
       "angleRange,lateralOffset,pithMaxLength"},
      {"negative where not allowed",
       {{"angleRangeEdit", "-1"}, {"highPotentialExtraWidthEdit", "-0.1"}},
       "angleRange,extraWidth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new prompter and dialog for each case keep asked() down to this case's warnings and reload
    // the fields from the server.
    ScriptedPrompter prompter;
    KeepSideCostmapParamsDialog dialog(nullptr);
    for (const auto& [name, text] : c.texts) {
      edit(dialog, name)->setText(text);
    }
    pressOk(dialog);
    if (std::string(c.failing).empty()) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_TRUE(prompter.asked().empty());
      continue;
    }
    // A QDialog's result is 0, the same as Rejected, until something accepts it.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open, nothing accepted
    // One warning names all the bad fields together. ASSERT stops here if there is none, because
    // the next lines index the first entry.
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].boxKind, Prompter::BoxKind::Warning);
    EXPECT_EQ(prompter.asked()[0].title, "Value error in fields");
    EXPECT_EQ(prompter.asked()[0].text,
              QString("Value error detected in the following field(s): %1").arg(c.failing));
    // Refused text stays in the fields, so the user can correct it instead of typing it again.
    for (const auto& [name, text] : c.texts) {
      EXPECT_EQ(edit(dialog, name)->text(), text);
    }
  }
  // Only the accepted cases wrote, and only what they edited.
  XmlRpc::XmlRpcValue value;
  EXPECT_FALSE(ros::param::get(kPrefix + "robot_distance_range", value));
  EXPECT_FALSE(ros::param::get(kPrefix + "cost_radius", value));
  // Written by the accepted 252 case; the refused 253, -1, 1.5 and 300 that follow must leave it
  // in place.
  EXPECT_EQ(int(param(kDangerCellCostKey)), 252);
  EXPECT_EQ(double(param(kPrefix + "lateral_offset")), -2.5);
}

}  // namespace

/*
 * Tests the jack dimensions form: its rows and limits, the values OK stores, the handling of typed
 * text, and Cancel. Apart from the layout test, the cases go through runJackDialog, which queues a
 * scripted user, runs the dialog through the Prompter and returns the parameters the dialog holds
 * afterwards. The user callback edits the fields and names the button to press, so each case
 * supplies only its own actions and expected values.
 */
#include "dialogs/jack_params_dialog.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

// The widgets are looked up by object name, and findChild gives null if a name changes in the
// form. The dialog owns them, so a JackForm must not outlive it.
struct JackForm {
  explicit JackForm(QDialog& dialog)
      : width(dialog.findChild<QDoubleSpinBox*>("jackWidthSpinBox")),
        length(dialog.findChild<QDoubleSpinBox*>("jackLengthSpinBox")),
        offset(dialog.findChild<QDoubleSpinBox*>("jackOffsetToRobotSpinBox")),
        buttons(dialog.findChild<QDialogButtonBox*>("buttonBox")) {}
  QDoubleSpinBox* width;
  QDoubleSpinBox* length;
  QDoubleSpinBox* offset;
  QDialogButtonBox* buttons;
};

// Runs the dialog as the preferences dialog does; `user` acts on the form
// and returns the button that closes it. The copy read back afterwards.
JackParams runJackDialog(const JackParams& params, int* result,
                         const std::function<QDialogButtonBox::StandardButton(JackForm&)>& user) {
  ScriptedPrompter prompter;
  JackParamsDialog dialog(params, nullptr);
  // Queued before exec, because the callback has to be waiting when the dialog runs. It finishes
  // before exec returns, so capturing `user` by reference is enough.
  prompter.queueDialog([&user](QDialog& shown) {
    JackForm form(shown);
    // user(form) is evaluated before click(), so its edits are in the fields when the dialog
    // handles the button.
    form.buttons->button(user(form))->click();
    return shown.result();
  });
  *result = Prompter::instance().exec(dialog);
  return dialog.jackParams();
}

TEST(JackParamsDialog, FormShowsThreeSpinBoxesWithTheirRanges) {
  JackParamsDialog dialog(JackParams(), nullptr);
  EXPECT_EQ(dialog.objectName(), "JackParamsDialog");
  EXPECT_EQ(dialog.windowTitle(), "Jack Params");
  EXPECT_EQ(dialog.size(), QSize(298, 198));
  auto* layout = dialog.findChild<QFormLayout*>();
  ASSERT_NE(layout, nullptr);
  struct Row {
    const char* label;
    const char* name;
    double minimum;
    double maximum;
    double start;
  };
  const Row rows[] = {{"Jack width:", "jackWidthSpinBox", 0, 1, 0.36},
                      {"Jack length:", "jackLengthSpinBox", 0, 2, 0.64},
                      {"Jack offset to robot:", "jackOffsetToRobotSpinBox", -1, 1, 0.019}};
  // Rows are read by layout position, which ties each label to its own field and fixes their
  // order.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto* label = qobject_cast<QLabel*>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
    auto* box =
        qobject_cast<QDoubleSpinBox*>(layout->itemAt(row, QFormLayout::FieldRole)->widget());
    ASSERT_NE(label, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(label->text(), rows[row].label);
    EXPECT_EQ(box->objectName(), rows[row].name);
    EXPECT_EQ(box->minimum(), rows[row].minimum);
    EXPECT_EQ(box->maximum(), rows[row].maximum);
    EXPECT_EQ(box->decimals(), 3);
    EXPECT_EQ(box->singleStep(), 0.001);
    // A float holds 0.36 as about 0.36000001; the spin box rounds to three decimals, which brings
    // it back to 0.36.
    EXPECT_DOUBLE_EQ(box->value(), rows[row].start);
  }
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST(JackParamsDialog, OkStoresTheFieldsClampedAndRoundedToThreeDecimals) {
  struct Case {
    const char* why;
    JackParams given;
    JackParams stored;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The decimals row rounds rather than cuts: 0.6405f is slightly above 0.6405 and becomes 0.641,
  // while 0.3604f goes down to 0.36. Values that are not finite fall back to the start values
  // instead of a limit, so an infinite length gives 0.64 and not 2.
  const Case cases[] = {
      {"inside the ranges", {0.5f, 1.25f, -0.25f}, {0.5f, 1.25f, -0.25f}},
      {"beyond the ranges", {1.5f, 3.0f, -2.0f}, {1.0f, 2.0f, -1.0f}},
      {"below the ranges", {-0.5f, -1.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
      {"more decimals", {0.3604f, 0.6405f, 0.0194f}, {0.36f, 0.641f, 0.019f}},
      {"not finite", {nan, inf, -inf}, {0.36f, 0.64f, 0.019f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // -1 is neither Accepted (1) nor Rejected (0), so a result that was not filled in fails the
    // check.
    int result = -1;
    const JackParams stored =
        runJackDialog(c.given, &result, [](JackForm&) { return QDialogButtonBox::Ok; });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(stored.jackWidth, c.stored.jackWidth);
    EXPECT_EQ(stored.jackLength, c.stored.jackLength);
    EXPECT_EQ(stored.jackOffsetToRobot, c.stored.jackOffsetToRobot);
  }
}

TEST(JackParamsDialog, TypedValuesAreKeptAndNonFiniteTextIsRefused) {
  int result = -1;
  const JackParams stored = runJackDialog(JackParams(), &result, [](JackForm& form) {
    QLineEdit* widthText = form.width->findChild<QLineEdit*>();
    widthText->selectAll();
    QTest::keyClicks(widthText, "nan");
    // interpretText() parses the text at once, without waiting for Enter or a change of focus.
    form.width->interpretText();
    EXPECT_EQ(form.width->value(), 0.36) << "the text is refused, the value stays";
    QLineEdit* lengthText = form.length->findChild<QLineEdit*>();
    lengthText->selectAll();
    // The fourth decimal is refused as it is typed, so the field holds 1.234; nothing is rounded
    // up to 1.235.
    QTest::keyClicks(lengthText, "1.2345");
    form.length->interpretText();
    return QDialogButtonBox::Ok;
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(stored.jackWidth, 0.36f);
  EXPECT_EQ(stored.jackLength, 1.234f);
  EXPECT_EQ(stored.jackOffsetToRobot, 0.019f);
}

TEST(JackParamsDialog, CancelLeavesTheCopyAlone) {
  const JackParams given{0.5f, 1.5f, 0.25f};
  int result = -1;
  const JackParams stored = runJackDialog(given, &result, [](JackForm& form) {
    // The field differs from the given 0.5 when Cancel is pressed, so storing values as they are
    // edited would show up below.
    form.width->setValue(0.9);
    return QDialogButtonBox::Cancel;
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(stored.jackWidth, 0.5f);
  EXPECT_EQ(stored.jackLength, 1.5f);
  EXPECT_EQ(stored.jackOffsetToRobot, 0.25f);
}

}  // namespace

/*
 * Drives the pose form through its widgets and checks what it shows and what it returns. Some
 * tests build the dialog directly and look at its opening state; the others go through editPose,
 * which queues a scripted user, runs the static edit call and hands back the result. PoseForm
 * gathers the widgets by object name, so both kinds of test act on the same fields. Headings are
 * typed and shown in degrees but stored in radians, and the dial holds only whole degrees, so much
 * of the checking is about when the exact text survives and when the dial's value replaces it.
 */
#include "dialogs/pose_edit_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <QDial>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

// Used both to build the poses and to compute the expected angles, so the two sides share the same
// float rounding.
constexpr float kRadiansPerDegree = 0.017453292f;

// Looks the widgets up once and keeps plain pointers to them, so it must not outlive the dialog.
// findChild gives null for a name that does not exist, and nothing here checks for that.
struct PoseForm {
  explicit PoseForm(QDialog& dialog)
      : dialog(dialog),
        x(dialog.findChild<QLineEdit*>("xEdit")),
        y(dialog.findChild<QLineEdit*>("yEdit")),
        ori(dialog.findChild<QLineEdit*>("oriEdit")),
        dial(dialog.findChild<QDial*>("oriDial")),
        buttons(dialog.findChild<QDialogButtonBox*>("buttonBox")) {}

  // Types over the whole text of `edit` as a user would.
  static void type(QLineEdit* edit, const QString& text) {
    // With the whole text selected, the first accepted key replaces it. The keys arrive one at a
    // time, so the field's validator can refuse each of them, which setText would bypass.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Leaving the field (tab, click elsewhere, or Ok) finishes its editing.
  static void leave(QLineEdit* edit) { emit edit->editingFinished(); }

  int press(QDialogButtonBox::StandardButton button) {
    buttons->button(button)->click();
    return dialog.result();
  }

  QDialog& dialog;
  QLineEdit* x;
  QLineEdit* y;
  QLineEdit* ori;
  QDial* dial;
  QDialogButtonBox* buttons;
};

// Runs PoseEditDialog::edit on `pose`; `user` acts on the open form and
// returns the button that closes it.
Some<kivo::Pose2> editPose(const Some<kivo::Pose2>& pose,
                           const std::function<QDialogButtonBox::StandardButton(PoseForm&)>& user) {
  ScriptedPrompter prompter;
  // The script has to be queued before edit() runs, because edit() comes back only with the
  // finished result. The user's checks run first, then the returned button is clicked and its
  // result code answers the prompter.
  prompter.queueDialog([&user](QDialog& dialog) {
    PoseForm form(dialog);
    return form.press(user(form));
  });
  const Some<kivo::Pose2> edited = PoseEditDialog::edit(pose, nullptr);
  EXPECT_TRUE(prompter.allAnswered());
  return edited;
}

Some<kivo::Pose2> poseAt(float x, float y, float degrees) {
  return Some<kivo::Pose2>(kivo::Pose2{x, y, degrees * kRadiansPerDegree});
}

TEST(PoseEditDialog, FormHasItsTitleFieldsAndDial) {
  PoseEditDialog dialog(Some<kivo::Pose2>(), nullptr);
  EXPECT_EQ(dialog.objectName(), "PoseEditDialog");
  EXPECT_EQ(dialog.windowTitle(), "Edit Pose");
  EXPECT_EQ(dialog.size(), QSize(284, 318));
  auto* form = dialog.findChild<QFormLayout*>("formLayout");
  ASSERT_NE(form, nullptr);
  const char* const labels[][2] = {
      {"xLabel", "x (m):"}, {"yLabel", "y (m):"}, {"oriLabel", "ori (degree):"}};
  // Rows 0 to 2 pair a label with a field; row 3 is the dial, spanning both columns.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), labels[row][0]);
    EXPECT_EQ(label->text(), labels[row][1]);
  }
  PoseForm widgets(dialog);
  ASSERT_NE(widgets.dial, nullptr);
  EXPECT_EQ(form->itemAt(3, QFormLayout::SpanningRole)->widget(), widgets.dial);
  EXPECT_EQ(widgets.dial->minimum(), 0);
  // With wrapping on, 359 is the neighbour of 0. A maximum of 360 would give one heading two dial
  // positions.
  EXPECT_EQ(widgets.dial->maximum(), 359);
  EXPECT_TRUE(widgets.dial->wrapping());
  EXPECT_EQ(widgets.dial->notchTarget(), 15.0);
  EXPECT_TRUE(widgets.dial->notchesVisible());
  EXPECT_EQ(widgets.buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST(PoseEditDialog, AbsentPoseShowsZerosAndOkGivesTheOrigin) {
  const Some<kivo::Pose2> edited = editPose(Some<kivo::Pose2>(), [](PoseForm& form) {
    EXPECT_EQ(form.x->text(), "0");
    EXPECT_EQ(form.y->text(), "0");
    EXPECT_EQ(form.ori->text(), "0");
    EXPECT_EQ(form.dial->value(), 270);
    return QDialogButtonBox::Ok;
  });
  ASSERT_TRUE(edited.hasValue);
  EXPECT_EQ(edited.value, kivo::Pose2());
}

TEST(PoseEditDialog, ShowsTheExactHeadingWithTheDialOnItsRoundedDegree) {
  struct Case {
    float degrees;
    const char* text;
    int dial;
  };
  // The text keeps the heading as given, even outside the circle, while the dial takes the rounded
  // one: 359.75 rounds to 360, which is 0 and so dial 270, and 400 wraps to 40 and so dial 230.
  const Case cases[] = {
      {0.0f, "0", 270},         {90.0f, "90", 180},   {180.0f, "180", 90},  {270.0f, "270", 0},
      {271.0f, "271", 359},     {90.5f, "90.5", 179}, {-45.0f, "-45", 315}, {-0.1f, "-0.1", 270},
      {359.75f, "359.75", 270}, {400.0f, "400", 230}, {-90.0f, "-90", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    PoseEditDialog dialog(poseAt(1.5f, -2.25f, c.degrees), nullptr);
    PoseForm form(dialog);
    EXPECT_EQ(form.x->text(), "1.5");
    EXPECT_EQ(form.y->text(), "-2.25");
    EXPECT_EQ(form.ori->text(), c.text);
    EXPECT_EQ(form.dial->value(), c.dial);
  }
}

TEST(PoseEditDialog, UntouchedHeadingIsReturnedUnchanged) {
  // Both values would change if Ok read the dial: 90.5 would come back as 91 and -45 as 315.
  for (float degrees : {90.5f, -45.0f}) {
    SCOPED_TRACE(degrees);
    const Some<kivo::Pose2> pose = poseAt(3.0f, 4.0f, degrees);
    const Some<kivo::Pose2> edited = editPose(pose, [](PoseForm&) { return QDialogButtonBox::Ok; });
    ASSERT_TRUE(edited.hasValue);
    EXPECT_EQ(edited.value.x, 3.0f);
    EXPECT_EQ(edited.value.y, 4.0f);
    EXPECT_FLOAT_EQ(edited.value.theta, degrees * kRadiansPerDegree);
  }
}

TEST(PoseEditDialog, TurningTheDialWritesWholeDegrees) {
  const Some<kivo::Pose2> edited = editPose(poseAt(0, 0, 90.5f), [](PoseForm& form) {
    // 270 - 100 is 170, and 270 - 300 is -30, which wraps to 330. The half degree of the starting
    // heading is gone once the dial is turned.
    form.dial->setValue(100);
    EXPECT_EQ(form.ori->text(), "170");
    form.dial->setValue(300);
    EXPECT_EQ(form.ori->text(), "330");
    return QDialogButtonBox::Ok;
  });
  ASSERT_TRUE(edited.hasValue);
  EXPECT_FLOAT_EQ(edited.value.theta, 330.0f * kRadiansPerDegree);
}

TEST(PoseEditDialog, TypedHeadingsMoveTheDialAndComeBackInsideTheCircle) {
  struct Case {
    const char* typed;
    int dial;
    const char* shown;
  };
  // In these rows the rounded degree decides: within 0..359 the text stays, otherwise the whole
  // degree inside the circle replaces it. So -0.1 rounds to 0 and stays, but 359.5 rounds to 360
  // and becomes "0". The form starts at 10 degrees, dial 260, so every expected dial value is a
  // real move.
  const Case cases[] = {
      {"45.4", 225, "45.4"}, {"400", 230, "40"}, {"-45", 315, "315"},     {"359.5", 270, "0"},
      {"-0.1", 270, "-0.1"}, {"720", 270, "0"},  {"north", 270, "north"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Some<kivo::Pose2> edited = editPose(poseAt(0, 0, 10.0f), [&c](PoseForm& form) {
      PoseForm::type(form.ori, c.typed);
      PoseForm::leave(form.ori);
      EXPECT_EQ(form.dial->value(), c.dial);
      EXPECT_EQ(form.ori->text(), c.shown);
      return QDialogButtonBox::Ok;
    });
    ASSERT_TRUE(edited.hasValue);
    bool isNumber = false;
    const float shown = QString(c.shown).toFloat(&isNumber);
    EXPECT_FLOAT_EQ(edited.value.theta, (isNumber ? shown : 0.0f) * kRadiansPerDegree);
  }
}

TEST(PoseEditDialog, CancelReturnsAnEmptyPose) {
  const Some<kivo::Pose2> edited = editPose(poseAt(1, 2, 30), [](PoseForm& form) {
    PoseForm::type(form.x, "7");
    return QDialogButtonBox::Cancel;
  });
  EXPECT_FALSE(edited.hasValue);
  EXPECT_EQ(edited.value, kivo::Pose2());
}

TEST(PoseEditDialog, TextsThatAreNoFiniteNumberReadAsZero) {
  const Some<kivo::Pose2> edited = editPose(poseAt(1, 2, 30), [](PoseForm& form) {
    PoseForm::type(form.x, "abc");
    form.y->setText("inf");  // only a program can put it there, see below
    form.ori->setText("nan");
    return QDialogButtonBox::Ok;
  });
  ASSERT_TRUE(edited.hasValue);
  EXPECT_EQ(edited.value, kivo::Pose2());
}

TEST(PoseEditDialog, NonFiniteNumbersCannotBeTyped) {
  PoseEditDialog dialog(Some<kivo::Pose2>(), nullptr);
  PoseForm form(dialog);
  struct Case {
    const char* typed;
    const char* kept;
  };
  // The key that would complete a non-finite number is refused and the text before it stays. 1e39
  // is beyond the largest float, about 3.4e38, so its 9 is dropped; 1e38 still fits.
  const Case cases[] = {{"nan", "na"},   {"inf", "in"},    {"-inf", "-in"},
                        {"1e39", "1e3"}, {"1e38", "1e38"}, {"-12.5", "-12.5"}};
  for (const Case& c : cases) {
    for (QLineEdit* edit : {form.x, form.y, form.ori}) {
      SCOPED_TRACE(QString("%1 in %2").arg(c.typed, edit->objectName()).toStdString());
      PoseForm::type(edit, c.typed);
      EXPECT_EQ(edit->text(), c.kept);
    }
  }
}

TEST(PoseEditDialog, NonFiniteValuesOfTheGivenPoseAreShownAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  PoseEditDialog dialog(Some<kivo::Pose2>(kivo::Pose2{inf, -inf, nan}), nullptr);
  PoseForm form(dialog);
  EXPECT_EQ(form.x->text(), "0");
  EXPECT_EQ(form.y->text(), "0");
  EXPECT_EQ(form.ori->text(), "0");
  EXPECT_EQ(form.dial->value(), 270);
}

}  // namespace

/*
 * Checks which Prompter answers questions: the built-in fallback, or a ScriptedPrompter while one
 * exists. The fallback answers as if the user had closed the dialog, and the scripted one takes
 * its answers from a queue and records each question.
 */
#include "core/prompter.h"

#include <gtest/gtest.h>

#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

TEST(Prompter, FallbackAnswersLikeADismissedQuestion) {
  Prompter& fallback = Prompter::instance();
  // Yes is passed as the last argument, yet the answer is Cancel, so the fallback never confirms
  // by itself here.
  EXPECT_EQ(fallback.messageBox(
                nullptr, Prompter::BoxKind::Question, "t", "x",
                prompter_buttons::kYes | prompter_buttons::kNo | prompter_buttons::kCancel,
                prompter_buttons::kYes),
            prompter_buttons::kCancel);
  EXPECT_FALSE(fallback.askYesNo(nullptr, "t", "x"));
  // An empty file name and an invalid colour are the answers that mean cancelled.
  EXPECT_TRUE(fallback.saveFileName(nullptr, "c", ".", "*.csv").isEmpty());
  EXPECT_FALSE(fallback.color(nullptr, Qt::red, "").isValid());
}

TEST(Prompter, InstalledPrompterAnswersUntilItGoes) {
  {
    ScriptedPrompter prompter;
    EXPECT_EQ(&Prompter::instance(), &prompter);
    // One answer for two questions: the second finds the queue empty, counts as No and is recorded
    // as unanswered.
    prompter.queueButton(prompter_buttons::kYes);
    EXPECT_TRUE(Prompter::instance().askYesNo(nullptr, "Confirm removal", "Remove?"));
    EXPECT_FALSE(Prompter::instance().askYesNo(nullptr, "Again", "Remove?"));
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[0].title, "Confirm removal");
    EXPECT_EQ(prompter.asked()[0].buttons, prompter_buttons::kYes | prompter_buttons::kNo);
    EXPECT_FALSE(prompter.asked()[0].unanswered);
    EXPECT_TRUE(prompter.asked()[1].unanswered);
    EXPECT_FALSE(prompter.allAnswered());
  }
  Prompter& restored = Prompter::instance();
  EXPECT_EQ(Prompter::install(nullptr), nullptr) << "the fallback is back, nothing installed";
  // Installing null when nothing is installed must leave the same fallback object in use.
  EXPECT_EQ(&Prompter::instance(), &restored);
}

}  // namespace

#include "tools/text_output_file.h"

#include <string>

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "support/static_map_files.h"

namespace quor {
namespace {

// A file of some tens of megabytes goes to the disk a span at a time before
// it replaces the target: a stop between two spans leaves the target as it
// was, and a commit that goes on writes the whole text.
TEST(TextOutputFile, ACommitStoppedBetweenSpansLeavesTheTargetAsItWas) {
  const std::string line(1000, 'x');
  for (const int stopAt : {1, 2, 0}) {
    SCOPED_TRACE(stopAt);
    telvor_test::writeTextFile("out.log", "old");
    TextOutputFile file(QStringLiteral("out.log"));
    ASSERT_TRUE(file.open());
    for (int i = 0; i < 20000; ++i)
      file.append(line.data(), line.size());
    int spans = 0;
    const bool committed = file.commit([&] { return ++spans != stopAt; });
    if (stopAt != 0) {
      EXPECT_FALSE(committed);
      EXPECT_EQ(spans, stopAt);
      EXPECT_EQ(telvor_test::readTextFile("out.log"), "old");
    } else {
      EXPECT_TRUE(committed);
      EXPECT_GE(spans, 2);
      EXPECT_EQ(QFile("out.log").size(), qint64(20000 * line.size()));
    }
  }
}

}  // namespace
}  // namespace quor
